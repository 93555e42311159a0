/*
 * Opens the chat sign-in sheet by itself while a thread is on screen. One listener per screen
 * watches the thread, its task, the saved sign-ins and the user; each change runs check(), which
 * asks chatSignInOffer() whether a sheet is due and records its key before opening it. It also
 * refreshes the saved sign-ins when the task ends.
 */
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "core/async/fire_and_log.h"
#include "core/container/watcher.h"
#include "features/conversations/presentation/thread/thread_watches.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/settings/presentation/me_provider.h"
#include "features/signin/domain/chat_sign_in.h"
#include "features/signin/presentation/chat_sign_in_sheet.h"
#include "features/signin/presentation/sign_in_entries.h"
#include "features/tasks/data/browser_task_notifier.h"

namespace vemba {

namespace {

// Question and task ids whose sheet opened by itself in this run of the app: each opens it once.
QSet<QString>& openedOnce() {
  static QSet<QString> ids;
  return ids;
}

bool taskOver(const std::optional<TaskSnapshot>& task) {
  // No task counts as not over, so going from no task straight to a finished one is still seen as
  // an ending.
  if (!task) return false;
  const TaskStatus s = task->task.status;
  return s == TaskStatus::done || s == TaskStatus::failed || s == TaskStatus::cancelled || s == TaskStatus::interrupted;
}

// Brings up the thread's sign-in sheet when a sign-in question waits, or early for a site to connect first.
class ChatSignInListener : public QObject {
public:
  ChatSignInListener(QWidget* screen, Container& container, QString conversationId)
      : QObject(screen), screen_(screen), watcher_(this, [this] { check(); }, &container), id_(std::move(conversationId)) {
    watcher_.listen(browserTaskProvider(id_),
                    [this](const std::optional<std::optional<TaskSnapshot>>& before, const std::optional<TaskSnapshot>& next) {
                      // A sign-in saved during the task shows up once it ends.
                      if (before && !taskOver(*before) && taskOver(next))
                        fireAndLog(watcher_.read(savedSessionsProvider.notifier())->refresh(),
                                   QStringLiteral("saved sign-ins refresh"));
                    });
    watcher_.read(browserTaskProvider(id_).notifier())->refreshSoon(true);
    watcher_.rebuildNow();
  }

private:
  void check() {
    // Selecting the revision limits the wake-ups to changes that raise it. All four watches stand
    // before the early return, so a check that stops there is still repeated when one of them
    // changes.
    watcher_.watch(threadProvider(id_).select([](const ThreadState& s) { return s.revision; }));
    const std::optional<TaskSnapshot> task = watcher_.watch(browserTaskProvider(id_));
    const AsyncValue<SavedSessions> saved = watcher_.watch(savedSessionsProvider);
    const AsyncValue<AppUser> me = watcher_.watch(meProvider);
    if (!screen_ || !screen_->isVisible() || chatSignInShowing(id_)) return;
    const MessageList messages = watcher_.read(threadProvider(id_)).messages;
    // Three answers: true or false once the user is loaded, false if loading failed, and empty
    // while it is still under way, so that "no number" and "not known yet" stay apart.
    const std::optional<bool> phoneKnown =
        me.hasValue() ? std::optional<bool>(me.value()->phoneEnding.has_value()) : me.hasError() ? std::optional<bool>(false)
                                                                                                 : std::nullopt;
    // Left empty unless the list loaded without error and the feature is on; an empty list, by
    // contrast, means that nothing is saved.
    const std::optional<QList<SavedSession>> sessions =
        saved.hasValue() && !saved.hasError() && saved.value()->enabled ? std::optional(saved.value()->items) : std::nullopt;
    const std::optional<ChatSignInOffer> offer =
        chatSignInOffer(messages, task, lastPage(task), sessions, phoneKnown, openedOnce());
    if (!offer) return;
    // Recorded before the sheet opens, so a check set off meanwhile does not offer the same one
    // again.
    openedOnce().insert(offer->openedKey);
    openChatSignIn(screen_, watcher_.container(), offer->app, id_, offer->messageId);
  }

  QPointer<QWidget> screen_;
  Watcher watcher_;
  QString id_;
};

void listenForChatSignIn(QWidget* screen, Container& container, const QString& conversationId) {
  // Not stored anywhere: the screen is its QObject parent and deletes it.
  new ChatSignInListener(screen, container, conversationId);
}

const ThreadWatchRegistration chatSignInWatch(&listenForChatSignIn);

}  // namespace

}  // namespace vemba
