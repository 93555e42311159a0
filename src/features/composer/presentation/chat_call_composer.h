#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "core/container/watcher.h"
#include "features/composer/presentation/thread_composer.h"

class QLabel;

namespace vemba {

class Analytics;
class CallModeNotifier;

struct ChatCallComposerSetup {
  QString conversationId;
  // Whether the call switch is offered (chat layout, not editing an answer).
  bool callAvailable = true;
  QString hint;
  std::optional<QString> note;
  // As in ComposerSetup.
  bool attachments = false;
  bool voiceMessages = false;
};

// The thread's composer: ThreadComposer with the call switch. In call mode the hint asks who to call,
// and what the user sends becomes a call request; sending ends call mode.
class ChatCallComposer : public QWidget {
  Q_OBJECT
public:
  ChatCallComposer(Container& container, ChatCallComposerSetup setup, QWidget* parent = nullptr);

  ThreadComposer* composer() const { return composer_; }
  void setHint(const QString& hint);
  void setNote(std::optional<QString> note);
  void setCallAvailable(bool available);

signals:
  // What the user sends, already a call request in call mode.
  void sendRequested(const QString& text, const QList<MediaRef>& media);
  void voiceRequested(const VoiceTranscript& transcript);

private:
  void rebuild();
  // The text as sent in the call mode of the latest rebuild.
  QString asked(const QString& text);

  ChatCallComposerSetup options_;
  bool inCall_ = false;
  std::shared_ptr<CallModeNotifier> mode_;
  std::shared_ptr<Analytics> analytics_;
  QWidget* question_;
  ThreadComposer* composer_;
  Watcher watcher_;
};

}  // namespace vemba
