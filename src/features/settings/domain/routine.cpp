#include "features/settings/domain/routine.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include "core/utils/json_helpers.h"

namespace vemba {

Routine Routine::fromJson(const Json& json) {
  Routine r;
  r.id = readString(json, "id");
  r.name = readString(json, "name");
  r.instruction = readString(json, "instruction");
  r.schedule = readString(json, "schedule");
  r.timezone = readString(json, "timezone");
  r.enabled = readBool(json, "enabled", true);
  r.conversationId = readString(json, "conversationId");
  r.connectionId = readString(json, "connectionId");
  r.lastRunAt = readDateOrNull(json, "lastRunAt");
  r.nextRunAt = readDateOrNull(json, "nextRunAt");
  r.createdAt = readDate(json, "createdAt");
  return r;
}

namespace {

std::optional<int> cronNumber(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

// Cron days (0 or 7 Sunday) as ISO weekdays 1..7; "*" is every day. Lists and ranges of single days.
std::optional<QSet<int>> cronDays(const QString& field) {
  QSet<int> days;
  if (field == u"*") {
    for (int d = 1; d <= 7; ++d) days.insert(d);
    return days;
  }
  for (const QString& part : field.split(u',')) {
    const QStringList range = part.split(u'-');
    if (range.size() > 2) return std::nullopt;
    auto from = cronNumber(range.first(), 0, 7);
    auto to = cronNumber(range.last(), 0, 7);
    if (!from || !to || *from > *to) return std::nullopt;
    for (int d = *from; d <= *to; ++d) days.insert(d == 0 ? 7 : d);
  }
  return days;
}

}  // namespace

QString describeCron(const QString& schedule) {
  const QStringList f = schedule.simplified().split(u' ');
  if (f.size() != 5 || f[2] != u"*" || f[3] != u"*") return schedule;
  auto minute = cronNumber(f[0], 0, 59);
  auto hour = cronNumber(f[1], 0, 23);
  auto days = cronDays(f[4]);
  if (!minute || !hour || !days || days->isEmpty()) return schedule;

  static const QStringList shortNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const QStringList longNames{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  QString when;
  if (days->size() == 7) {
    when = QStringLiteral("Every day");
  } else if (*days == QSet<int>{1, 2, 3, 4, 5}) {
    when = QStringLiteral("Weekdays");
  } else if (*days == QSet<int>{6, 7}) {
    when = QStringLiteral("Weekends");
  } else if (days->size() == 1) {
    when = QStringLiteral("Every ") + longNames[*days->begin() - 1];
  } else {
    QStringList names;
    for (int d = 1; d <= 7; ++d)
      if (days->contains(d)) names.append(shortNames[d - 1]);
    when = names.join(QStringLiteral(", "));
  }
  const int h12 = *hour % 12 == 0 ? 12 : *hour % 12;
  return when + QStringLiteral(" at %1:%2 %3")
                    .arg(h12)
                    .arg(*minute, 2, 10, QChar(u'0'))
                    .arg(*hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

}  // namespace vemba
