#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "core/container/watcher.h"
#include "features/conversations/presentation/composer/thread_composer.h"

class QLabel;

namespace vemba {

struct ChatCallComposerOptions {
  QString conversationId;
  // Whether the call switch is offered (chat layout, not editing an answer).
  bool callAvailable = true;
  QString hint;
  std::optional<QString> note;
  std::function<void(QString)> onSend;
  std::function<void(QCoro::Task<std::optional<QString>>)> onVoice;
  std::function<void(QString, QList<MediaRef>)> onSendWithMedia;
};

// The thread's composer: ThreadComposer with the call switch. In call mode the hint asks who to call,
// and what the user sends becomes a call request; sending ends call mode.
class ChatCallComposer : public QWidget {
  Q_OBJECT
public:
  explicit ChatCallComposer(ChatCallComposerOptions options, QWidget* parent = nullptr);

  ThreadComposer* composer() const { return composer_; }
  void setHint(const QString& hint);
  void setNote(std::optional<QString> note);
  void setCallAvailable(bool available);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void rebuild();
  bool started_ = false;

  ChatCallComposerOptions options_;
  QLabel* question_;
  ThreadComposer* composer_;
  Watcher watcher_{this, [this] { rebuild(); }};
};

}  // namespace vemba
