/*
 * Works out the texts and times shown for a call: title, initial, state, date, length and the
 * start of each turn. The functions keep no state of their own, and those that depend on the
 * present take it as now. callInitial builds on callTitle, and callLine on callState, so a change
 * to either base shows in both places.
 */
#include "features/calls/domain/call_words.h"

#include <QRegularExpression>

#include <algorithm>

namespace vemba {

namespace {

bool endsTitle(QChar c) {
  return c.isSpace() || c == u',' || c == u'.' || c == u';' || c == u':' || c == u'!' || c == u'?';
}

// Uses the 24-hour clock with only the minutes padded, as in "9:05". The time must already be
// local, as nothing is converted here.
QString clock(const QDateTime& local) {
  return QString::number(local.time().hour()) + u':' + QStringLiteral("%1").arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString monthAbbreviation(int month) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // An invalid date has month 0, which would read before the start of the array; it gives an empty
  // name.
  return month >= 1 && month <= 12 ? QString::fromLatin1(months[month - 1]) : QString();
}

}  // namespace

QString callTitle(const PhoneCall& call) {
  QString name = call.callerName.trimmed();
  // Drops the whole run of spaces and marks at the end: "anna . !" becomes "Anna". A name of marks
  // alone leaves nothing, and the number stands in.
  qsizetype end = name.size();
  while (end > 0 && endsTitle(name.at(end - 1))) --end;
  name.truncate(end);
  if (name.isEmpty()) return call.to;
  return name.left(1).toUpper() + name.mid(1);
}

// Takes the first unaccented Latin letter anywhere in the title: "Émile" gives "M", and a title
// that is just a number gives "#".
QString callInitial(const PhoneCall& call) {
  for (const QChar c : callTitle(call)) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return QString(c).toUpper();
  }
  return QStringLiteral("#");
}

QString callState(const PhoneCall& call) {
  switch (call.phase()) {
    case CallPhase::placing: return QStringLiteral("Calling…");
    case CallPhase::ringing: return QStringLiteral("Ringing…");
    case CallPhase::live: return call.pendingQuestion ? QStringLiteral("Waiting on you") : QStringLiteral("On the call");
    case CallPhase::done: return QStringLiteral("Call ended");
    case CallPhase::missed:
      return call.status == QLatin1String("busy") ? QStringLiteral("The line was busy") : QStringLiteral("Didn't pick up");
    case CallPhase::failed: return QStringLiteral("Couldn't connect");
  }
  return QString();
}

QString callLine(const PhoneCall& call) {
  const QString summary = call.summary.value_or(QString()).trimmed();
  // A summary that is there before the call has finished is held back, so a running call still
  // shows its state.
  if (!summary.isEmpty() && call.finished()) return summary;
  return callState(call);
}

QString callWhen(const QDateTime& time, const QDateTime& now) {
  const QDateTime local = time.toLocalTime();
  const QDate today = now.toLocalTime().date();
  // By the dates themselves, never by elapsed hours: a day around a daylight-saving change is not 24 hours.
  const qint64 days = local.date().daysTo(today);
  if (days == 0) return QStringLiteral("Today, ") + clock(local);
  // A call at 23:50 seen at 0:10 is "Yesterday", though only 20 minutes have passed. A date after
  // today gives a negative count and is written out in full.
  if (days == 1) return QStringLiteral("Yesterday, ") + clock(local);
  QString label = QString::number(local.date().day()) + u' ' + monthAbbreviation(local.date().month());
  // The year appears only when it differs from the current one, as in "3 Mar 2023, 14:07".
  if (local.date().year() != today.year()) label += u' ' + QString::number(local.date().year());
  return label + QStringLiteral(", ") + clock(local);
}

// Uses the turns' own times when all have one; a single missing time switches all of them to
// estimates, so the two kinds never mix. An estimate shares out the duration by text length: texts
// of 10, 30 and 20 characters in 120 seconds start at 0, 20 and 80.
QList<int> turnTimes(const QList<CallTurn>& turns, std::optional<int> durationSeconds) {
  QList<int> times;
  times.reserve(turns.size());
  // The test is for a time being present, so a turn at second 0 counts as timed.
  const bool allTimed = !turns.isEmpty() && std::all_of(turns.begin(), turns.end(), [](const CallTurn& t) { return t.at; });
  if (allTimed) {
    for (const CallTurn& turn : turns) times.append(*turn.at);
    return times;
  }
  const qint64 duration = durationSeconds.value_or(0);
  qint64 total = 0;
  for (const CallTurn& turn : turns) total += turn.text.size();
  qint64 passed = 0;
  for (const CallTurn& turn : turns) {
    // Turns without any text would divide by zero, so they all start at 0. The product is taken in
    // 64 bits, as a long call times a long transcript can exceed an int.
    times.append(total == 0 ? 0 : int(duration * passed / total));
    passed += turn.text.size();
  }
  return times;
}

// 65 seconds gives "1:05" and 3725 gives "1:02:05"; a negative length counts as 0 and gives
// "0:00".
QString formatCallLength(int seconds) {
  const int s = std::max(0, seconds);
  const int hours = s / 3600;
  const int minutes = (s / 60) % 60;
  const QString ss = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
  if (hours > 0) return QStringLiteral("%1:%2:").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')) + ss;
  return QString::number(minutes) + u':' + ss;
}

bool awaitsSummary(const PhoneCall& call, const QDateTime& now) {
  if (!call.finished() || !call.endedAt) return false;
  if (!call.summary.value_or(QString()).trimmed().isEmpty()) return false;
  // The wait ends exactly 180 seconds after the call did. An end time slightly ahead of now gives
  // a negative span and still counts as waiting.
  return call.endedAt->msecsTo(now) < 180 * 1000;
}

bool isSkipAnswer(const QString& answer) {
  // The anchors make the whole answer count: "No." is a skip, "no thanks" is not. Being static,
  // the pattern is set up once.
  static const QRegularExpression skip(QStringLiteral("^(skip|no|not now|cancel|dismiss|leave it)\\.?$"),
                                       QRegularExpression::CaseInsensitiveOption);
  return skip.match(answer.trimmed()).hasMatch();
}

}  // namespace vemba
