#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "features/home/domain/home_body.h"

class QStackedLayout;
class QVBoxLayout;

namespace vemba {

class AssistantThinking;
class HomeIdleView;
class HomeLiveTask;
class HomeTopBar;
class MessageView;
class Router;
class ThreadComposerSlot;
class ThreadFrame;

// Home ("/"): the top bar, one body (call question, idle, first run, the chat being started or its
// failed start) and the composer. A chat started here replaces home with its thread once its id is back.
// Built without a router (tests, the gallery), it moves no one.
class NewChatView : public QWidget {
  Q_OBJECT
public:
  NewChatView(Container& container, Router* router, QWidget* parent = nullptr);

  HomeBody body() const { return body_; }
  HomeTopBar* topBar() const { return topBar_; }
  HomeIdleView* idleView() const { return idle_; }
  ThreadComposerSlot* composer() const { return composer_; }
  // Null until a chat is first started here.
  MessageView* startingMessage() const { return message_; }
  AssistantThinking* thinking() const { return thinking_; }
  QWidget* callQuestion() const;
  // Back in call mode ends call mode and stays; otherwise it is not taken.
  bool handleBack();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void rebuild();
  // The parts that read the user's lists come and go with the account's admission.
  void setAdmitted(bool admitted);
  void remountComposer();
  void makeStartPage();
  void open(QCoro::Task<std::optional<QString>> started);

  QPointer<Router> router_;
  Watcher watcher_;
  HomeBody body_ = HomeBody::idle;
  int freshStart_ = -1;
  HomeTopBar* topBar_;
  QStackedLayout* bodies_;
  QWidget* bodyHost_;
  QWidget* waiting_ = nullptr;
  HomeIdleView* idle_ = nullptr;
  HomeLiveTask* live_ = nullptr;
  QWidget* callPage_ = nullptr;
  QWidget* startPage_ = nullptr;
  MessageView* message_ = nullptr;
  AssistantThinking* thinking_ = nullptr;
  QWidget* bottom_;
  QVBoxLayout* bottomLayout_;
  ThreadComposerSlot* composer_ = nullptr;
  ThreadFrame* frame_;
};

}  // namespace vemba
