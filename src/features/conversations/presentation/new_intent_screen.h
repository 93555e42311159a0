#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/container/watcher.h"
#include "core/navigation/router.h"
#include "features/conversations/presentation/new_chat_notifier.h"

class QPlainTextEdit;

namespace vemba {

class ChipPill;
class InkPill;

// "/intents/new": one sentence of what the user wants to make happen, eight suggestions, and Continue,
// which starts the chat and opens it as an intent. Named "new-intent-screen".
class NewIntentScreen : public QWidget, public LocatedScreen {
  Q_OBJECT
public:
  NewIntentScreen(Container& container, Router* router, QString outcome = {}, QWidget* parent = nullptr);

  // Opened again with another outcome while the form shows: that text replaces the field's.
  void locationChanged(const RouteState& state) override;

  QPlainTextEdit* field() const { return field_; }
  InkPill* continueButton() const { return continue_; }
  const QList<ChipPill*>& chips() const { return chips_; }
  bool starting() const { return starting_; }

  static const QStringList& suggestions();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void fillWith(const QString& text);
  void continueNow();
  void sync();

  bool starting_ = false;
  QPlainTextEdit* field_;
  InkPill* continue_;
  QList<ChipPill*> chips_;
  // Keeps the new chat's entry alive while the form is open.
  QPointer<Router> router_;
  Watcher watcher_;
};

}  // namespace vemba
