/*
 * Builds the suggestion chips of home and decides what a tap on one does. Served pills go through
 * servedSuggestions, which drops expired cards first and then has suggestionFromPill resolve each
 * pill against the cards left. composedSuggestions builds its list from facts the app holds
 * instead, in the order of its appends. Both produce HomeSuggestion values, and suggestionTap
 * later reads their fields in a fixed precedence, so a builder must set just the fields that lead
 * to the tap it wants.
 */
#include "features/home/domain/home_suggestion.h"

#include <QHash>

#include "core/utils/kept_items.h"

namespace vemba {

namespace {

bool highlightedKind(const QString& kind) {
  return kind == u"drafts" || kind == u"meetings" || kind == u"whatsapp" || kind == u"connect";
}

QString spendIcon(const QString& actionId) {
  // Built once, on the first call; an action id without an entry gets the payments icon.
  static const QHash<QString, QString> icons{
      {QStringLiteral("ask-invest"), QStringLiteral("trending_up_rounded")},
      {QStringLiteral("ask-spent"), QStringLiteral("receipt_long_outlined")},
      {QStringLiteral("ask-usual"), QStringLiteral("restaurant_outlined")},
      {QStringLiteral("ask-refunds"), QStringLiteral("assignment_return_outlined")},
      {QStringLiteral("ask-save"), QStringLiteral("savings_outlined")},
  };
  return icons.value(actionId, QStringLiteral("payments_outlined"));
}

// The label is read as UTF-8 because labels such as "Summarize emails · 4 hours" hold a character
// outside ASCII; the id, icon and app names are plain ASCII.
HomeSuggestion fixed(const char* id, const char* label, const char* icon, const char* app) {
  HomeSuggestion s;
  s.id = QString::fromLatin1(id);
  s.label = QString::fromUtf8(label);
  s.icon = QString::fromLatin1(icon);
  s.app = QString::fromLatin1(app);
  return s;
}

HomeSuggestion prompt(const char* id, const char* label, const char* icon, const char* app, const char* text) {
  HomeSuggestion s = fixed(id, label, icon, app);
  s.text = QString::fromUtf8(text);
  return s;
}

}  // namespace

std::optional<QString> homeScreenRoute(const QString& screen, const AppLinkLocation& links) {
  QString rest = screen.trimmed();
  if (rest.startsWith(QLatin1String("vemba://"))) rest = rest.mid(8);
  qsizetype slashes = 0;
  while (slashes < rest.size() && rest.at(slashes) == u'/') ++slashes;
  rest = rest.mid(slashes);
  if (rest.isEmpty() || !links) return std::nullopt;
  // Strict mode refuses malformed text instead of repairing it, so a badly formed name ends here
  // and never reaches the lookup.
  const QUrl uri(QStringLiteral("vemba://") + rest, QUrl::StrictMode);
  if (!uri.isValid()) return std::nullopt;
  std::optional<QString> location = links(uri);
  if (!location || *location == u"/") return std::nullopt;
  return location;
}

QString homePillIcon(const std::optional<QString>& name) {
  static const QHash<QString, QString> icons{
      {QStringLiteral("wallet"), QStringLiteral("account_balance_wallet_outlined")},
      {QStringLiteral("repeat"), QStringLiteral("repeat_rounded")},
      {QStringLiteral("refund"), QStringLiteral("assignment_return_outlined")},
      {QStringLiteral("calendar"), QStringLiteral("calendar_month_outlined")},
      {QStringLiteral("savings"), QStringLiteral("savings_outlined")},
      {QStringLiteral("chart"), QStringLiteral("trending_up_rounded")},
      {QStringLiteral("mail"), QStringLiteral("mail_outline_rounded")},
      {QStringLiteral("meeting"), QStringLiteral("event_available_outlined")},
      {QStringLiteral("whatsapp"), QStringLiteral("chat_outlined")},
      {QStringLiteral("link"), QStringLiteral("link_rounded")},
      {QStringLiteral("sparkle"), QStringLiteral("auto_awesome_outlined")},
  };
  const QString fallback = QStringLiteral("chat_bubble_outline_rounded");
  return name ? icons.value(*name, fallback) : fallback;
}

std::optional<HomeSuggestion> suggestionFromPill(const HomePill& pill, const QList<ForYouCard>& liveCards,
                                                 const AppLinkLocation& links) {
  // The look of the chip is filled in first, whatever the action; the branches below add what a
  // tap needs, or give none when the target can't be resolved.
  HomeSuggestion s;
  s.id = pill.id;
  s.label = pill.label;
  s.app = pill.app;
  s.art = pill.image;
  s.icon = homePillIcon(pill.icon.isEmpty() ? std::nullopt : std::optional<QString>(pill.icon));
  s.highlighted = highlightedKind(pill.kind);
  s.pill = pill;
  if (const auto* chat = std::get_if<HomePillChat>(&pill.action)) {
    s.text = chat->text;
    return s;
  }
  if (const auto* card = std::get_if<HomePillCard>(&pill.action)) {
    for (const ForYouCard& live : liveCards) {
      if (live.id != card->cardId) continue;
      for (const ForYouAction& action : live.actions) {
        if (action.id != card->action) continue;
        // Both are stored because suggestionTap runs an action only when card and action are set.
        // They come from the live card, so the tap works with its current content.
        s.card = live;
        s.action = action;
        return s;
      }
      // The search ends at the first card with this id, even when that card lacks the action.
      return std::nullopt;
    }
    return std::nullopt;
  }
  if (const auto* open = std::get_if<HomePillOpen>(&pill.action)) {
    const QString screen = open->screen.trimmed();
    // These three names are matched before the link lookup because they set flags rather than a
    // route; suggestionTap gives each its own result.
    if (screen == u"drafts") s.drafts = true;
    else if (screen == u"meetings") s.meetings = true;
    else if (screen == u"whatsapp") s.whatsapp = true;
    else if (auto route = homeScreenRoute(screen, links)) s.route = *route;
    else return std::nullopt;
    return s;
  }
  return std::nullopt;
}

QList<HomeSuggestion> servedSuggestions(const QList<HomePill>& pills, const QList<ForYouCard>& cards,
                                        const QDateTime& now, const AppLinkLocation& links) {
  // A card that expires exactly at now is already dropped, and one without an expiry stays. Pills
  // that point at a dropped card then resolve to none and are left out below.
  const QList<ForYouCard> live =
      keptItems(cards, [&](const ForYouCard& card) { return !card.expiresAt || *card.expiresAt > now; });
  QList<HomeSuggestion> out;
  for (const HomePill& pill : pills) {
    if (!pill.isLiveAt(now)) continue;
    if (auto s = suggestionFromPill(pill, live, links)) out.append(std::move(*s));
  }
  return out;
}

HomeSuggestion connectGmailSuggestion() {
  HomeSuggestion s = fixed("connect-gmail", "Connect Gmail", "mail_outline_rounded", "gmail");
  s.route = QStringLiteral("/apps/gmail");
  s.highlighted = true;
  return s;
}

HomeSuggestion whatsappUnreadSuggestion(int unread) {
  HomeSuggestion s = fixed("whatsapp-unread", "", "chat_outlined", "whatsapp");
  s.label = QString::number(unread) + QStringLiteral(" unread on WhatsApp");
  s.whatsapp = true;
  s.highlighted = true;
  return s;
}

HomeSuggestion editChatsSuggestion(int newUnread) {
  HomeSuggestion s = fixed("whatsapp-edit-chats", "Edit chats", "chat_outlined", "whatsapp");
  // With 3 new the chip reads "Edit chats · 3 new" and is highlighted; with 0 it keeps the plain
  // label and is not.
  if (newUnread >= 1) s.label = QStringLiteral("Edit chats · ") + QString::number(newUnread) + QStringLiteral(" new");
  // The whatsapp flag stays unset here: suggestionTap would prefer it and never reach this route.
  s.route = QStringLiteral("/apps/whatsapp/chats");
  s.highlighted = newUnread >= 1;
  return s;
}

QList<HomeSuggestion> composedSuggestions(const ComposedFacts& facts) {
  QList<HomeSuggestion> out;
  // An app list without a value adds no chip, since Gmail may turn out to be connected.
  if (facts.connectedApps && !facts.connectedApps->contains(QStringLiteral("gmail")))
    out.append(connectGmailSuggestion());
  for (const ForYouCard& card : facts.cards) {
    // One chip stands for however many drafts there are: the loop stops at the first reply draft
    // that is not pending.
    if (!card.isReplyDraft() || card.isPendingReply()) continue;
    HomeSuggestion s = fixed("show-drafts", "Drafted Replies, Ready for You", "drafts_outlined", "gmail");
    s.drafts = true;
    s.highlighted = true;
    out.append(s);
    break;
  }
  if (facts.meetingInvites > 0) {
    HomeSuggestion s = fixed("show-meetings", "Accept/decline meetings", "event_available_outlined", "googlecalendar");
    s.meetings = true;
    s.highlighted = true;
    out.append(s);
  }
  if (facts.whatsapp) {
    if (facts.whatsapp->unread > 0) out.append(whatsappUnreadSuggestion(facts.whatsapp->unread));
    out.append(editChatsSuggestion(facts.whatsapp->newUnread));
  }
  for (const ForYouCard& card : facts.cards) {
    // Only the first prompts card is used, with one chip for each of its actions. The chip keeps
    // the card beside the action, which makes its tap a runAction.
    if (!SpendPrompts::isPrompts(card)) continue;
    for (const ForYouAction& action : card.actions) {
      HomeSuggestion s;
      s.id = QStringLiteral("spend-") + action.id;
      s.label = action.label;
      s.icon = spendIcon(action.id);
      s.app = QStringLiteral("gmail");
      s.card = card;
      s.action = action;
      out.append(s);
    }
    break;
  }
  // Built once and appended on each call, so the result is never empty. These chips set text
  // alone, so their taps end at SuggestionTap::text.
  static const QList<HomeSuggestion> always{
      prompt("summarize-emails", "Summarize emails · 4 hours", "description_outlined", "gmail",
             "Summarize my emails from the last four hours"),
      prompt("plan-my-day", "Plan my day", "calendar_month_outlined", "googlecalendar", "Help me plan my day"),
      prompt("whats-next", "What's coming up next?", "auto_awesome_outlined", "googlecalendar",
             "What's coming up next for me today?"),
  };
  out.append(always);
  return out;
}

SuggestionTap suggestionTap(const HomeSuggestion& s, bool opening) {
  // Only the drafts, meetings and whatsapp chips are held back while a chat is opening; the others
  // keep working.
  if (s.serverOpened() && opening) return SuggestionTap::ignored;
  if (s.action && s.card) return SuggestionTap::runAction;
  if (s.drafts) return SuggestionTap::drafts;
  if (s.meetings) return SuggestionTap::meetings;
  // A chip with whatsapp set skips its route and text.
  if (!s.whatsapp) {
    if (s.route) return SuggestionTap::route;
    if (s.text) return SuggestionTap::text;
    return SuggestionTap::nothing;
  }
  return SuggestionTap::whatsapp;
}

}  // namespace vemba
