/*
 * Turns a free-text status line into a pose, and a pose into its picture path or its name. The
 * status is matched in lower case against an ordered keyword table, with thinking as the answer
 * when nothing matches. Several poses share one picture, so distinct poses can look the same.
 */
#include "core/widgets/vemba_pose.h"

#include <array>
#include <utility>

namespace vemba {

VembaPose VembaPose::forActivity(const std::optional<QString>& activity, bool waitingForUser) {
  // Waiting for the user wins over whatever the status says.
  if (waitingForUser) return listening;
  const QString text = activity.value_or(QString()).toLower();
  if (text.isEmpty()) return thinking;
  // Checked before the table, so "Thinking about the page" is not taken for browsing because of
  // "page".
  if (text.startsWith(u"thinking")) return thinking;
  // Order matters: "reading a page" must be seen as searching before "page" reads as browsing.
  static const std::array<std::pair<const char16_t*, Value>, 23> keywords{{
      {u"rules", thinking},          {u"calling", calling},
      {u"on the call", calling},     {u"search", searching},
      {u"finding", searching},       {u"reading a page", searching},
      {u"remember", remembering},    {u"memory", remembering},
      {u"skill", remembering},       {u"messaging you", notifying},
      {u"notif", notifying},         {u"signing in", booking},
      {u"using your apps", booking}, {u"routine", booking},
      {u"brows", browsing},          {u"page", browsing},
      {u"click", browsing},          {u"typing", browsing},
      {u"scroll", browsing},         {u"option", browsing},
      {u"going back", browsing},     {u"key", browsing},
      {u"screen", browsing},
  }};
  // The first entry found anywhere in the text wins: "Typing the search" gives searching, since
  // "search" stands before "typing". Keywords must be lower case, as the text is.
  for (const auto& [keyword, pose] : keywords) {
    if (text.contains(QStringView(keyword))) return pose;
  }
  return thinking;
}

QString VembaPose::picture() const {
  const char* name = "mascot_thinking";
  switch (value_) {
    case hero: name = "mascot_cutout"; break;
    case listening: name = "mascot_listening"; break;
    case thinking:
    case remembering: name = "mascot_thinking"; break;
    case searching:
    case browsing: name = "mascot_browsing"; break;
    case booking:
    case notifying: name = "mascot_working"; break;
    case celebrating:
    case done: name = "mascot_done"; break;
    case sleeping: name = "mascot_sleeping"; break;
    case confused: name = "mascot_confused"; break;
    case stuck: name = "mascot_stuck"; break;
    case calling: name = "mascot_calling"; break;
  }
  return QStringLiteral(":/brand/%1.svg").arg(QLatin1String(name));
}

QString VembaPose::toString() const {
  // Indexed by the enum's value, so the names must keep the order of Value and gain an entry with
  // each new pose.
  static const char* const names[] = {"hero",     "listening", "thinking",  "remembering", "searching",
                                      "browsing", "booking",   "notifying", "celebrating", "done",
                                      "sleeping", "confused",  "stuck",     "calling"};
  return QStringLiteral("VembaPose.") + QLatin1String(names[value_]);
}

}  // namespace vemba
