#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace vemba {

class Container;

// The thread's card of the conversation's browser run, made by the feature above that owns runs and
// registered from its folder. The card follows the thread, the frame and the task itself and says when
// the run comes, goes or changes, so the thread places and measures it again.
class ThreadLiveCard : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  // Whether there is a run to show now.
  virtual bool hasRun() const = 0;
  // The thread's messages' index of the message that asked for the run, or -1.
  virtual int runRequest() const = 0;
  // `stopping`: a stop the user asked for is under way. `stoppedRun`: the id of the message that asked
  // for the run the user stopped; that run shows as stopped while it is still the thread's run.
  virtual void setStop(bool stopping, const std::optional<QString>& stoppedRun) = 0;

signals:
  void runChanged();
};

struct ThreadLiveCardActions {
  std::function<void()> open;               // the live browser page
  std::function<void()> stop;               // the thread's stop
  std::function<void(QString messageId)> reveal;  // shows a card of the thread
};

using ThreadLiveCardMaker = ThreadLiveCard* (*)(Container& container, const QString& conversationId,
                                                ThreadLiveCardActions actions, QWidget* parent);

// The registered maker, or null (no run cards in this build).
ThreadLiveCardMaker& threadLiveCardMaker();

// `const ThreadLiveCardRegistration registration(&makeRunCard);` in the owner's folder.
struct ThreadLiveCardRegistration {
  explicit ThreadLiveCardRegistration(ThreadLiveCardMaker maker) { threadLiveCardMaker() = maker; }
};

}  // namespace vemba
