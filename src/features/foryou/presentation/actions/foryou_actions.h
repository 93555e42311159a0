#pragma once

#include <QString>
#include <QUrl>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/utils/json.h"
#include "features/foryou/domain/foryou_deck.h"

class QWidget;

namespace vemba {

// The analytics properties of a card, and of one of its actions when given.
Json forYouEventProperties(const ForYouCard& card, const std::optional<ForYouAction>& action = std::nullopt);

// Whether a link from a card (an action, an outcome, a source) may leave the app: http and https with a
// host, mailto with an address, and the app's own vemba: links. Anything else (file:, javascript:, a
// custom scheme, a bare "http…" text) is refused.
bool forYouLinkAllowed(const QUrl& url);

// Opens a card's link: an in-app location is pushed (a "/feed?" one replaces the page, stamped "&at="
// with the time in microseconds so the same card is focused again), anything else goes to the link
// opener when the rule above allows it; a refused link shows "That link isn't valid.".
QCoro::Task<> openForYouUrl(QWidget* context, QString text);

// Every tap on a card's action: records it, posts it through the deck and acts on the outcome (a
// thread, the connect steps, a consent page, a link, a followed send, a toast). True when the action
// was carried out, whatever its outcome; false when it failed (the failure is shown and recorded).
// `sheets` counts the connect sheets already shown for this tap; `without` asks the server to go on
// without the missing account.
QCoro::Task<bool> runForYouAction(QWidget* context, ForYouCard card, ForYouAction action, int sheets = 0,
                                  bool without = false);

// Records and performs a dismissal; a failure is shown while the view lasts.
QCoro::Task<> dismissForYouCard(QWidget* context, ForYouCard card);

// The connect steps of one tap: at most two sheets, then the title as a toast.
QCoro::Task<> answerConnect(QWidget* context, ForYouCard card, ForYouAction action, ForYouConnect connect, int sheets);

struct ConnectSheetPick {
  ConnectPick pick = ConnectPick::notNow;
  QString useAccountId;
  bool operator==(const ConnectSheetPick&) const = default;
};
// Shows the connect sheet; none when it is closed without a choice.
QCoro::Task<std::optional<ConnectSheetPick>> showConnectSheet(QWidget* context, ForYouConnect connect);

}  // namespace vemba
