#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/conversations/domain/media_ref.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vemba {

// What the thread hands to its composer: the three ways to send.
struct ThreadComposerActions {
  std::function<void(QString)> send;
  std::function<void(QCoro::Task<std::optional<QString>>)> sendVoice;
  std::function<void(QString, QList<MediaRef>)> sendWithMedia;
};

// What the thread decides about its composer on every rebuild.
struct ThreadComposerLook {
  bool callOffered = false;
  QString hint;
  std::optional<QString> note;
  bool enabled = true;
  bool operator==(const ThreadComposerLook&) const = default;
};

// The composer at the bottom of a thread, as the thread screen sees it.
class ThreadComposerSlot : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void setLook(const ThreadComposerLook& look) = 0;
  virtual void focusField() = 0;

signals:
  void focusLost();
};

// The thread's composer.
ThreadComposerSlot* makeThreadComposer(QString conversationId, ThreadComposerActions actions, QWidget* parent);

// A text field and a send button: Enter sends, Shift+Enter starts a new line, the field grows to a
// few lines and then scrolls.
class PlainThreadComposer : public ThreadComposerSlot {
  Q_OBJECT
public:
  PlainThreadComposer(ThreadComposerActions actions, QWidget* parent = nullptr);
  void setLook(const ThreadComposerLook& look) override;
  void focusField() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void sendNow();
  void updateSend();

  ThreadComposerActions actions_;
  ThreadComposerLook look_;
  QPlainTextEdit* field_;
  QLabel* note_;
  QPushButton* send_;
};

}  // namespace vemba
