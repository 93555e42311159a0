#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "features/calls/domain/phone_call.h"

namespace vemba {

// The signed-in user's calls, newest first: the server's list, then calls pushed, placed or deleted
// since. Loaded again for another user, after a resync and when the app is resumed. A refresh keeps what
// was pushed while it ran: those calls are laid over the fetched list (a pushed "completed" call is
// newer than the "in-progress" one a fetch begun before it brings back), and a reply older than one
// already shown is dropped.
class CallsNotifier : public AsyncNotifier<QList<PhoneCall>> {
public:
  QCoro::Task<QList<PhoneCall>> build() override;

  // Loads again; a failure replaces only a state without a list. Never raises.
  QCoro::Task<> refresh();
  // A pushed or returned call: removed when "deleted", replaced in place when held (by updatedBy, the
  // order kept), else put in and the list sorted newest first. Nothing before the first list is held.
  void upsert(const PhoneCall& call);
  void remove(const QString& id);

private:
  // The latest edit of one call while a fetch runs: the call, or none once removed.
  struct Edit {
    std::uint64_t at = 0;
    QString id;
    std::optional<PhoneCall> call;
  };
  QCoro::Task<QList<PhoneCall>> fetch();
  // The fetched list with every edit made after `since` laid over it.
  QList<PhoneCall> withEditsSince(QList<PhoneCall> fetched, std::uint64_t since);
  void edit(const QString& id, std::optional<PhoneCall> call);

  std::uint64_t edits_ = 0;
  std::uint64_t fetchesStarted_ = 0;
  std::uint64_t fetchLanded_ = 0;
  int fetching_ = 0;
  QHash<QString, Edit> journal_;
};

// The list with the call put in (see CallsNotifier::upsert) or removed.
QList<PhoneCall> upsertCall(QList<PhoneCall> calls, const PhoneCall& call);
QList<PhoneCall> withoutCall(QList<PhoneCall> calls, const QString& id);

// One call as a screen shows it, kept current while the call runs and until its summary arrives: a
// finished call without a summary that ended less than 180 s ago is fetched again every 5 s.
class CallNotifier : public AsyncNotifier<PhoneCall> {
public:
  static constexpr Duration kSummaryPoll{5000};

  explicit CallNotifier(QString id) : id_(std::move(id)) {}
  QCoro::Task<PhoneCall> build() override;

  // A call that arrived from elsewhere (a live event, a reply): merged by updatedBy; a call that just
  // finished, or finished without a transcript held, is fetched again.
  void apply(const PhoneCall& call);
  // Fetches again (a failure keeps a held call), then waits for the summary again.
  QCoro::Task<> refresh();
  // What the assistant says on the running call ("call_question_answered"). Failures are raised.
  QCoro::Task<> answer(QString text);
  // The call leaves the list ("call_deleted"); failures are raised before anything changes.
  QCoro::Task<> delete_();
  // The call without its recording, in this entry and the list ("call_recording_deleted").
  QCoro::Task<> deleteRecording();

  const QString& id() const { return id_; }

private:
  void waitForSummary(const std::optional<PhoneCall>& call);

  QString id_;
  TimerHandle summaryTimer_;
  std::uint64_t applied_ = 0;
  std::uint64_t fetchesStarted_ = 0;
  std::uint64_t fetchLanded_ = 0;
  std::optional<PhoneCall> lastApplied_;
};

extern const NotifierProvider<CallsNotifier> callsProvider;
extern const FamilyOf<NotifierProvider<CallNotifier>, QString> callProvider;

// The unfinished call of a conversation, first in list order; none without one (or without a list).
extern const FamilyOf<Provider<std::optional<PhoneCall>>, QString> liveCallProvider;

// The call questions answered or skipped on this device in this run: they leave every view at once.
// Never stored; lost when the app quits.
extern const StateProvider<QSet<QString>> answeredCallQuestionsProvider;

}  // namespace vemba
