/*
 * Builds the wrapping row of pills for a connect card, with two text helpers beside it. Each pill
 * gets its callback only when the action is possible and an empty function otherwise. Presses
 * leave through the two functions handed in, and the widget keeps no state of its own.
 */
#include "features/conversations/presentation/widgets/connect_card_actions.h"

#include "core/network/describe_error.h"
#include "core/network/network_exception.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/row_sizing.h"
#include "features/conversations/presentation/widgets/card_frame.h"

namespace vemba {

ConnectCardActions::ConnectCardActions(const MessageCard& card, bool busy,
                                       std::function<void(CardChoice, std::optional<QString>)> resolve,
                                       std::function<void(QString)> connect, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("connect-card-actions"));
  auto* flow = new FlowLayout(this, 8, 8);
  const QString url = card.url.value_or(QString()).trimmed();
  std::function<void()> onConnect;
  // busy plays no part here, unlike for the pills below, so sign-in can still be opened while an
  // answer is pending.
  if (!url.isEmpty() && connect) onConnect = [connect, url] { connect(url); };
  auto* primary =
      new InkPill(card.opensInApp() ? QStringLiteral("Connect") : QStringLiteral("Open sign-in"), onConnect,
                  cardPill(card.opensInApp() ? QStringLiteral("link") : QStringLiteral("open_in_new")), this);
  primary->setObjectName(QStringLiteral("card-approve"));
  flow->addWidget(primary);
  if (card.accounts)
    for (const CardAccountRef& account : card.accounts->use) {
      std::function<void()> onUse;
      // The answer sent is the account's id, while the pill shows its address. The id is copied,
      // since the card may be gone by the time of the press.
      if (!busy && resolve) onUse = [resolve, id = account.id] { resolve(CardChoice::answer, id); };
      PillOptions options = cardPill();
      options.fit = true;
      auto* use = new OutlinePill(QStringLiteral("Use ") + account.address, onUse, options, this);
      use->setObjectName(QStringLiteral("card-use-") + account.id);
      use->setMaximumWidth(320);
      flow->addWidget(use);
    }
  std::function<void()> onDecline;
  if (!busy && resolve) onDecline = [resolve] { resolve(CardChoice::deny, std::nullopt); };
  auto* decline = new OutlinePill(QStringLiteral("Not now"), onDecline, cardPill(), this);
  decline->setObjectName(QStringLiteral("card-decline"));
  flow->addWidget(decline);
}

int ConnectCardActions::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

std::optional<QString> connectCardAppName(const MessageCard& card) {
  const QString title = card.title.trimmed();
  if (!title.startsWith(QLatin1String("Connect "))) return std::nullopt;
  // The prefix with its space is 8 characters. A title of just "Connect" has already failed the
  // test above, because trimming took its trailing space.
  const QString name = title.mid(8).trimmed();
  return name.isEmpty() ? std::nullopt : std::optional(name);
}

QString skipConnectFailureText(const std::exception_ptr& error, const std::optional<QString>& appName) {
  try {
    // Rethrown because the type behind an exception_ptr shows only in a catch. A null pointer
    // throws nothing and, like any other exception type, ends at the general sentence.
    if (error) std::rethrow_exception(error);
  } catch (const NetworkException&) {
    return describeError(error);
  } catch (...) {
  }
  return QStringLiteral("Couldn't skip connecting %1 right now. Please try again in a bit.")
      .arg(appName.value_or(QStringLiteral("that app")));
}

}  // namespace vemba
#include "moc_connect_card_actions.cpp"
