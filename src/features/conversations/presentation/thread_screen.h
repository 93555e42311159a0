#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/container/watcher.h"
#include "core/ui/scoped_timer.h"
#include "features/conversations/presentation/thread/steps_view.h"
#include "features/conversations/presentation/thread/thread_live_card.h"
#include "features/conversations/presentation/thread/thread_entries.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/conversations/presentation/widgets/message_view.h"

class QStackedLayout;

namespace vemba {

class BeingHandledView;
class GroupTabBar;
class GroupTopBar;
class JumpToLatestButton;
class ReconnectingHint;
class SpokenStatus;
class Router;
class ThreadAutoscroll;
class ThreadComposerSlot;
class ThreadFrame;
class ThreadHeader;
class VirtualList;
class WorkingOrbRow;

// One conversation: header (or the intent's top bar), the message list with the newest message at
// the bottom, and the composer. Streamed text refills only the streaming row; everything else
// follows the thread's revision.
class ThreadScreen : public QWidget {
  Q_OBJECT
public:
  // `router` is the window's (none for a screen shown alone): where the thread's links and moves go.
  ThreadScreen(Container& container, Router* router, QString conversationId, ThreadLayout layout = ThreadLayout::chat,
               bool atStart = false, QWidget* parent = nullptr);
  ~ThreadScreen() override;

  const QString& conversationId() const { return id_; }
  ThreadLayout layout() const { return layout_; }
  VirtualList* list() const { return list_; }
  ThreadAutoscroll* autoscroll() const { return autoscroll_; }
  ThreadComposerSlot* composer() const { return composer_; }
  ThreadHeader* header() const { return header_; }
  GroupTopBar* topBar() const { return topBar_; }
  GroupTabBar* tabBar() const { return tabBar_; }
  WorkingOrbRow* workingRow() const { return orb_; }
  BeingHandledView* beingHandled() const { return handled_; }
  JumpToLatestButton* jumpButton() const { return jump_; }
  ReconnectingHint* reconnectingHint() const { return hint_; }
  // The list's keys, newest first.
  const QStringList& keys() const { return keys_; }
  // Whether the list (not the loader, the error or the handled tab) is shown.
  bool showsList() const;
  QWidget* errorView() const { return error_; }
  QWidget* loadingView() const { return loading_; }
  GroupTab tab() const { return tab_; }
  void selectTab(GroupTab tab);
  bool isEditing() const { return editing_; }
  // A card's edit action: the next message changes an earlier answer.
  void startEditing();

  static QString titleOf(const ThreadState& state) { return threadTitle(state.conversation); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void rebuild();
  ThreadState homeState();
  void react(const ThreadState& state);
  void onThread(const ThreadState& next);
  void fillRow(QWidget* row, int index);
  quint64 versionOf(const ThreadEntry& entry);
  void endEditing();
  // The intent's "More": rename or delete; a delete returns to the intents.
  void openActions();
  void stop(bool thenLeave);
  bool isCurrentRoute() const;
  void leaveTo(const QString& location);
  QString tail() const;
  std::shared_ptr<ThreadNotifier> thread();

  QString id_;
  QPointer<ThreadLiveCard> live_;
  quint64 liveVersion_ = 1;
  ThreadLayout layout_;
  bool atStart_;
  Container* marked_ = nullptr;
  ThreadState shown_;           // the layout state of the last rebuild
  QList<ThreadEntry> entries_;  // oldest first
  QStringList keys_;            // newest first (the list is reversed)
  struct Seen {
    Message message;
    bool busy = false;
    quint64 version = 0;
  };
  QHash<QString, Seen> seen_;  // the row cache's inputs: message id -> last shown message
  // A run of steps as last told, by its first message id: told again only when its lines, the task (for a
  // run that names the task's goal) or its live state change, not when it is painted.
  struct Run {
    QList<ActivityLine> lines;
    QList<ToldLine> told;
    bool namesGoal = false;
    quint64 task = 0;  // the told task it was joined with (taskVersion_), 0 for none
    StepsInput input;
    quint64 version = 0;
  };
  QHash<QString, Run> runs_;
  QHash<QString, bool> expanded_;  // runs the user opened
  // The browser task as last told: its steps are told once for every run that names it.
  std::optional<TaskSnapshot> task_;
  QList<TimelineEntry> taskSteps_;
  quint64 taskVersion_ = 0;
  void tellRun(const ThreadEntry& entry, bool active);
  quint64 versions_ = 0;
  QString streamingText_;
  // Tells a screen reader once that a reply began and once that it ended, not per piece.
  SpokenStatus* replyStatus_ = nullptr;
  std::optional<QString> announcedReply_;
  MessageList streamed_;  // the thread as of the newest streamed piece not shown yet
  ScopedTimer streamFrame_;
  bool thinking_ = false;
  QString thinkingKey_;
  quint64 thinkingVersion_ = 0;
  CardBuilder cards_;
  GroupTab tab_ = GroupTab::conversation;
  bool editing_ = false;
  bool stopping_ = false;
  std::optional<QString> stoppedRun_;  // the request of the run the user stopped
  bool deletedSeen_ = false;
  std::optional<ConversationStatus> lastStatus_;
  std::optional<QString> lastCheck_;

  ThreadHeader* header_ = nullptr;
  GroupTopBar* topBar_ = nullptr;
  WorkingOrbRow* orb_ = nullptr;
  GroupTabBar* tabBar_ = nullptr;
  QStackedLayout* body_;
  QWidget* loading_;
  QWidget* error_ = nullptr;
  VirtualList* list_;
  ThreadFrame* frame_ = nullptr;
  BeingHandledView* handled_ = nullptr;
  JumpToLatestButton* jump_;
  ReconnectingHint* hint_;
  ThreadAutoscroll* autoscroll_;
  ThreadComposerSlot* composer_;
  QPointer<Router> router_;
  Watcher watcher_;
};

}  // namespace vemba
