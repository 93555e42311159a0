#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/container/watcher.h"

namespace vemba {

class ChipPill;
class InkPill;
class Router;
class TextButton;

// First run on this machine: a greeting, then the areas the assistant should help with most. Done
// or skipped, the user is onboarded and the screen goes to "/" itself.
class OnboardingScreen : public QWidget {
  Q_OBJECT
public:
  OnboardingScreen(Container& container, Router* router, QWidget* parent = nullptr);

  int step() const { return step_; }
  bool finishing() const { return finishing_; }
  // The selection in the fixed order of the areas.
  QStringList selectedAreas() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void showStep(int step);
  QWidget* helloBody();
  QWidget* helpBody();
  void toggle(const QString& area);
  void saveAreas();
  void finish();

  QPointer<Router> router_;
  Watcher watcher_;
  int step_ = 0;
  QSet<QString> selected_;
  bool finishing_ = false;
  QWidget* dots_ = nullptr;
  TextButton* skip_ = nullptr;
  QWidget* body_ = nullptr;
  QList<ChipPill*> chips_;
};

}  // namespace vemba
