/*
 * Translates between a weekly time, held as ISO weekdays with hour and minute, and five-field cron
 * text, and words such text for display. describeCron relies on cronTime to have checked every
 * range, so it can index its day names directly. The reader accepts more than cronFor writes:
 * ranges such as 1-5, and 7 as well as 0 for Sunday.
 */
#include "features/settings/domain/routine_schedule.h"

#include <QStringList>

#include <algorithm>

namespace vemba {

namespace {

std::optional<int> cronNumber(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

// The days field as ISO weekdays: "*", or single days and ranges of 0..7 joined by commas.
std::optional<QSet<int>> cronWeekdays(const QString& field) {
  QSet<int> days;
  if (field == u"*") {
    for (int d = 1; d <= 7; ++d) days.insert(d);
    return days;
  }
  for (const QString& part : field.split(u',')) {
    // A single day gives one piece, so first and last are the same and "3" is read as the range 3
    // to 3. An empty piece, as in "1,,2", fails toInt and refuses the whole field.
    const QStringList ends = part.split(u'-');
    if (ends.size() > 2) return std::nullopt;
    bool startOk = false;
    bool endOk = false;
    const int start = ends.first().toInt(&startOk);
    const int end = ends.last().toInt(&endOk);
    if (!startOk || !endOk || start < 0 || end > 7 || end < start) return std::nullopt;
    // Cron's 0 becomes ISO 7, so "0-2" gives 7, 1 and 2, and "0,7" is Sunday once because the set
    // drops the duplicate.
    for (int d = start; d <= end; ++d) days.insert(d == 0 ? 7 : d);
  }
  return days;
}

}  // namespace

QString cronFor(int hour, int minute, const QSet<int>& days) {
  QList<int> kept;
  // The remainder turns ISO Sunday, 7, into cron's 0 and leaves 1 to 6 as they are.
  for (int d : days)
    if (d >= 1 && d <= 7) kept.append(d % 7);
  QString field = QStringLiteral("*");
  if (!kept.isEmpty() && kept.size() < 7) {
    // A QSet has no fixed order, so sorting is what makes equal sets give equal text. Sunday comes
    // first: days 1 and 7 are written "0,1".
    std::sort(kept.begin(), kept.end());
    QStringList numbers;
    for (int d : kept) numbers.append(QString::number(d));
    field = numbers.join(u',');
  }
  // Cron puts the minute before the hour, the reverse of the parameters: 8:05 on days 1 and 7
  // becomes "5 8 * * 0,1".
  return QStringLiteral("%1 %2 * * %3").arg(minute).arg(hour).arg(field);
}

std::optional<CronTime> cronTime(const QString& text) {
  // simplified trims the ends and folds runs of whitespace into single spaces, so tabs or double
  // spaces do not change the field count.
  const QStringList fields = text.simplified().split(u' ', Qt::SkipEmptyParts);
  if (fields.size() != 5 || fields[2] != u"*" || fields[3] != u"*") return std::nullopt;
  const std::optional<int> minute = cronNumber(fields[0], 0, 59);
  const std::optional<int> hour = cronNumber(fields[1], 0, 23);
  const std::optional<QSet<int>> days = cronWeekdays(fields[4]);
  if (!minute || !hour || !days) return std::nullopt;
  return CronTime{*days, *hour, *minute};
}

QString describeCron(const QString& text) {
  const std::optional<CronTime> time = cronTime(text);
  if (!time) return text;
  static const QStringList names{QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                 QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday"),
                                 QStringLiteral("Sunday")};
  QList<int> days(time->days.begin(), time->days.end());
  // The comparisons with the weekday and weekend lists below need ascending order, and so do the
  // joined short names.
  std::sort(days.begin(), days.end());
  QString when;
  if (days.size() == 7) {
    when = QStringLiteral("Every day");
  } else if (days == QList<int>{1, 2, 3, 4, 5}) {
    when = QStringLiteral("Weekdays");
  } else if (days == QList<int>{6, 7}) {
    when = QStringLiteral("Weekends");
  } else if (days.size() == 1) {
    when = QStringLiteral("Every ") + names[days.first() - 1];
  } else {
    QStringList shortNames;
    for (int d : days) shortNames.append(names[d - 1].left(3));
    when = shortNames.join(QStringLiteral(", "));
  }
  // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 shows as 1 PM.
  const int h12 = time->hour % 12 == 0 ? 12 : time->hour % 12;
  return when + QStringLiteral(" at %1:%2 %3")
                    .arg(h12)
                    .arg(time->minute, 2, 10, QChar(u'0'))
                    .arg(time->hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

const RoutineExample& routineExample(int counter) {
  static const QList<RoutineExample> examples{
      {QStringLiteral("Call mom"), QStringLiteral("Remind me to call mom")},
      {QStringLiteral("Diet Coke"), QStringLiteral("Order Diet Coke")},
      {QStringLiteral("AI use-cases"), QStringLiteral("Post AI use-cases every morning on Slack")},
      {QStringLiteral("Morning briefing"), QStringLiteral("Summarise today's calendar and unread email")},
  };
  const int n = int(examples.size());
  // In C++ the remainder of a negative number is negative, so n is added and the remainder taken
  // again: with four examples, -1 gives -1, then 3, the last one.
  return examples[((counter % n) + n) % n];
}

}  // namespace vemba
