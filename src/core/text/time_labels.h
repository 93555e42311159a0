#pragma once

#include <QDateTime>
#include <QString>

namespace vemba {

// Short English labels of a moment, in local time, against Clock::current().now(). Days are
// counted between calendar dates, so a 23- or 25-hour day across a daylight-saving change is
// still one day. Month and weekday names are fixed English abbreviations, whatever the locale.

// Today or later "09:05"; yesterday "Yesterday"; 2 to 6 days ago "Mon"; older "3 Jun".
QString shortTime(const QDateTime& time);
// "3 Jun, 09:05".
QString dateTimeLabel(const QDateTime& time);
// Today "09:05"; another day "3 Jun · 09:05".
QString clockLabel(const QDateTime& time);
// "Just now", "5m ago", "3h ago", then by calendar days "Yesterday", "4d ago", "3 Jun".
QString ageLabel(const QDateTime& time);
// "Today, 09:05", "Yesterday, 09:05", otherwise "3 Jun, 09:05".
QString receivedLabel(const QDateTime& time);

}  // namespace vemba
