#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "features/calls/pages/greeting_preview.h"
#include "features/calls/presentation/forward_steps.h"

class QVBoxLayout;

namespace vemba {

class PillButton;
class VembaField;

// "/calls/settings": the user's own number (saved, suggested, or a field to type it), what callers will
// hear and the forwarding flow, when the server has a line for the assistant.
class CallSettingsScreen : public QWidget {
  Q_OBJECT
public:
  explicit CallSettingsScreen(Container& container, QWidget* parent = nullptr);

  // The number field's dialable number; none while editing; else the suggestion's.
  std::optional<QString> candidate();
  // Whether the own number is saved, saving the candidate first; "Add your number first." without one.
  QCoro::Task<bool> ready();
  QCoro::Task<bool> save(QString number);

  VembaField* numberField() const { return field_; }
  ForwardSteps* steps() const { return steps_; }
  bool busy() const { return busy_; }

private:
  void rebuild();
  void typed();
  void reload();

  Watcher watcher_;
  QVBoxLayout* slot_ = nullptr;
  VembaField* field_ = nullptr;
  PillButton* save_ = nullptr;
  QWidget* fieldBlock_ = nullptr;
  QPointer<GreetingPreview> greeting_;
  QPointer<ForwardSteps> steps_;
  bool busy_ = false;
  bool editing_ = false;
};

}  // namespace vemba
