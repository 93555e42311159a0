#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "features/foryou/domain/foryou_deck.h"

namespace vemba {

// One chip of the home suggestion row. At most one of action, drafts, meetings, route/text, whatsapp
// decides what a tap does (suggestionTap).
struct HomeSuggestion {
  QString id;
  QString label;
  QString icon;  // a Material icon name
  std::optional<QString> app;
  std::optional<HomePillImage> art;
  std::optional<QString> text;
  std::optional<QString> route;
  bool highlighted = false;
  bool drafts = false;
  bool meetings = false;
  bool whatsapp = false;
  std::optional<ForYouCard> card;
  std::optional<ForYouAction> action;
  std::optional<HomePill> pill;

  bool serverOpened() const { return drafts || meetings || whatsapp; }
  bool operator==(const HomeSuggestion&) const = default;
};

using AppLinkLocation = std::function<std::optional<QString>(const QUrl&)>;

// The in-app location a served screen name opens: with or without "vemba://" and leading slashes, only
// what the app-link table knows, never home itself (an unknown screen resolves there).
std::optional<QString> homeScreenRoute(const QString& screen, const AppLinkLocation& links);
// The icon of a served pill's icon name; unknown names and none read as a chat bubble.
QString homePillIcon(const std::optional<QString>& name);
// A served pill as a chip, none when its card or action is gone or its screen is unknown.
std::optional<HomeSuggestion> suggestionFromPill(const HomePill& pill, const QList<ForYouCard>& liveCards,
                                                 const AppLinkLocation& links);
// The deck's pills that are still live at now, in order.
QList<HomeSuggestion> servedSuggestions(const QList<HomePill>& pills, const QList<ForYouCard>& cards,
                                        const QDateTime& now, const AppLinkLocation& links);

struct WhatsAppUnread {
  int unread = 0;
  int newUnread = 0;
};

// What the app knows when the deck serves no pills.
struct ComposedFacts {
  // Slugs of the connected apps; none while the app list has no value.
  std::optional<QStringList> connectedApps;
  QList<ForYouCard> cards;
  int meetingInvites = 0;
  // The linked WhatsApp account, present only while it is connected.
  std::optional<WhatsAppUnread> whatsapp;
};

HomeSuggestion connectGmailSuggestion();
HomeSuggestion whatsappUnreadSuggestion(int unread);
HomeSuggestion editChatsSuggestion(int newUnread);
QList<HomeSuggestion> composedSuggestions(const ComposedFacts& facts);

// What a tap on a chip does, in this order of precedence.
enum class SuggestionTap { ignored, runAction, drafts, meetings, route, text, whatsapp, nothing };
// opening: a server-opened chat is being asked for or is open over home.
SuggestionTap suggestionTap(const HomeSuggestion& suggestion, bool opening);

}  // namespace vemba
