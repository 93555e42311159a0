/*
 * Carries a tap on a card through to its effect. runForYouAction posts the action through the deck
 * and hands the outcome to actOn, which opens a link or consent page, starts following a send,
 * shows a toast or passes on to answerConnect. That one may run the same action again with a
 * higher sheet count, so the steps form a loop that ends after two sheets. A view can be destroyed
 * during a wait, so code that still needs it afterwards holds it in a QPointer and tests it again,
 * while sends in progress sit in a provider shared by the cards.
 */
#include "features/foryou/presentation/actions/foryou_actions.h"

#include <QDateTime>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <variant>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/abort.h"
#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/link_locations.h"
#include "core/navigation/router.h"
#include "core/network/api_exception.h"
#include "core/platform/url_opener_provider.h"
#include "core/utils/debug_log.h"
#include "core/ui/modal_route.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/composer/presentation/composer_prefill.h"
#include "features/foryou/data/send_watch.h"
#include "features/foryou/presentation/actions/foryou_connect_flow.h"
#include "features/foryou/presentation/follow_card_send.h"
#include "features/foryou/presentation/foryou_lead_cards.h"
#include "features/foryou/presentation/foryou_notifier.h"

namespace vemba {

namespace {

const QString kLinkNotValid = QStringLiteral("That link isn't valid.");

// The event is started and left to run, so a tap does not wait for analytics; a view without a
// container records nothing.
void capture(QWidget* context, const QString& event, Json properties) {
  Container* container = Container::find(context);
  if (!container) return;
  fireAndLog(container->read(analyticsProvider)->capture(event, std::move(properties)), QStringLiteral("[foryou] ") + event);
}

bool stillShown(const QPointer<QWidget>& view) { return !view.isNull(); }

// Microseconds since the epoch, never the same twice: each opening of a card must differ.
qint64 freshStamp() {
  static qint64 last = 0;
  // Two calls within one millisecond read the same clock value, so the second gets last + 1:
  // 5000000, then 5000001. A clock set back cannot repeat a stamp either, as counting goes on from
  // last.
  last = std::max(last + 1, QDateTime::currentMSecsSinceEpoch() * 1000);
  return last;
}

// Follows the send the card started, then takes it off the card and reads the deck again. Tied to the
// card, not to the view that started it: a view gone meanwhile still leaves the card clean.
QCoro::Task<> followAndRefresh(QPointer<QWidget> context, Container* container, QString cardId, PendingSend send) {
  // The wait below can outlast the container, so a weak token is taken first; once it has expired
  // the raw pointer must not be used.
  const std::weak_ptr<Container*> alive = detail::ContainerAccess::token(*container);
  std::shared_ptr<SendWatch> watch = container->read(sendWatchesProvider)->watch(send);
  co_await followCardSend(context.data(), watch);
  if (alive.expired()) co_return;
  // The map is read only after the wait, so entries that other cards added or removed meanwhile
  // are kept.
  auto sends = container->read(cardSendsProvider.notifier());
  QMap<QString, PendingSend> next = sends->state();
  next.remove(cardId);
  sends->setState(next);
  co_await container->read(forYouProvider.notifier())->refresh();
}

// Adds one more account of the app; true when there is one to use now.
QCoro::Task<bool> connectAnother(QPointer<QWidget> context, ForYouConnect connect) {
  const QString name = connect.appName.isEmpty() ? QStringLiteral("the app") : connect.appName;
  Container* container = Container::find(context.data());
  if (!container) co_return false;
  std::shared_ptr<ForYouConnectFlow> flow = container->read(forYouConnectFlowProvider);
  std::exception_ptr failure;
  ForYouAddOutcome outcome = ForYouAddOutcome::notAdded;
  try {
    outcome = co_await flow->addAnother(context.data(), connect.app);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Logged before the view is tested, so the failure is noted even when no view is left to show
    // it.
    debugLog(QStringLiteral("[apps] connect ") + connect.app + QStringLiteral(" failed: ") + errorKind(failure));
    if (!context) co_return false;
    QString message = QStringLiteral("Couldn't connect ") + name + QStringLiteral(" right now. Please try again in a bit.");
    // Rethrowing is how the type of a stored exception is found: an ApiException with this code
    // swaps in the limit text, and any other failure keeps the general message.
    try {
      std::rethrow_exception(failure);
    } catch (const ApiException& e) {
      if (e.code() == QStringLiteral("too_many_accounts")) message = QStringLiteral("You can connect up to 6 accounts.");
    } catch (...) {
    }
    showMessage(context.data(), message, ToastKind::error);
    co_return false;
  }
  if (!context) co_return false;
  switch (outcome) {
    // An account that was already connected counts as success too, since the caller only needs one
    // to run the card's action with.
    case ForYouAddOutcome::added:
    case ForYouAddOutcome::alreadyConnected:
      co_return true;
    case ForYouAddOutcome::openedOutside:
      // The sign-in is still unfinished at this point, so the result is false and the card's
      // action is not repeated.
      showMessage(context.data(), QStringLiteral("Finish signing in to ") + name + QStringLiteral(" in your browser, then come back."));
      co_return false;
    case ForYouAddOutcome::failed:
      showMessage(context.data(), QStringLiteral("Couldn't open the sign-in page for ") + name + QStringLiteral("."),
                  ToastKind::error);
      co_return false;
    case ForYouAddOutcome::notAdded:
      co_return false;
  }
  co_return false;
}

// What an outcome asks of the view; raises what its steps raise.
QCoro::Task<> actOn(QPointer<QWidget> context, ForYouCard card, ForYouAction action, std::optional<ForYouOutcome> outcome,
                    int sheets) {
  Container* container = Container::find(context.data());
  if (!container) co_return;
  // Without an outcome, the action's own link is the only thing left to open, if it has one.
  if (!outcome) {
    if (action.url && !action.url->isEmpty()) co_await openForYouUrl(context.data(), *action.url);
    co_return;
  }
  if (auto* connect = std::get_if<ForYouConnect>(&*outcome)) {
    co_await answerConnect(context.data(), card, action, *connect, sheets);
  } else if (auto* open = std::get_if<ForYouOpen>(&*outcome)) {
    // An open without an app is a plain link. With one, the URL is a consent page, and the connect
    // flow reports how that went.
    if (!open->app) {
      co_await openForYouUrl(context.data(), open->url);
      co_return;
    }
    const QString slug = *open->app;
    std::shared_ptr<ForYouConnectFlow> flow = container->read(forYouConnectFlowProvider);
    const ForYouConnectResult result = co_await flow->openConsent(context.data(), open->url, slug);
    // The action is dropped before the view is tested, so it leaves the deck even when the view
    // closed during consent. BrowserConnectFlow answers only openedOutside or failed, so with it
    // the action stays and no bank alert offer follows.
    if (result == ForYouConnectResult::connected) container->read(forYouProvider.notifier())->dropAction(action.id);
    if (!context) co_return;
    // A flow that knows no name for the slug, as BrowserConnectFlow does for every slug, makes the
    // toast speak of "The app".
    showForYouConnectResult(context.data(), flow->connectedAppName(slug).value_or(QStringLiteral("The app")), result);
    if (slug == QStringLiteral("gmail") && result == ForYouConnectResult::connected) co_await flow->offerBankAlerts(context.data());
  } else if (auto* sending = std::get_if<ForYouSending>(&*outcome)) {
    auto sends = container->read(cardSendsProvider.notifier());
    QMap<QString, PendingSend> next = sends->state();
    // The send is entered before it is followed, because followAndRefresh ends by removing this
    // entry. Inserting under the card's id replaces an earlier send of the same card.
    next.insert(card.id, sending->send);
    sends->setState(next);
    // Not awaited: the tap is finished here, while the send may still be counting down.
    fireAndLog(followAndRefresh(context, container, card.id, sending->send), QStringLiteral("[foryou] follow send"));
  } else if (std::holds_alternative<ForYouSnoozed>(*outcome)) {
    showMessage(context.data(), QStringLiteral("Snoozed. I'll bring it back later."));
  } else if (auto* gone = std::get_if<ForYouGone>(&*outcome)) {
    showMessage(context.data(), gone->message.isEmpty() ? QStringLiteral("That one's already gone.") : gone->message);
  } else if (auto* dismissed = std::get_if<ForYouDismissed>(&*outcome)) {
    // A dismissal or an answer that comes without words ends without a toast.
    if (dismissed->said && !dismissed->said->isEmpty()) showMessage(context.data(), *dismissed->said);
  } else if (auto* answered = std::get_if<ForYouAnswered>(&*outcome)) {
    if (answered->said && !answered->said->isEmpty()) showMessage(context.data(), *answered->said);
  } else if (auto* said = std::get_if<ForYouSaid>(&*outcome)) {
    showMessage(context.data(), said->said);
  }
}

// The connect sheet's column: title, body, the connect pill, a pill per stand-in account, "Not now".
class ConnectSheetView : public QWidget {
public:
  // Each pill closes the sheet with a string that showConnectSheet turns back into a pick:
  // "connect", "use:" followed by the account id, or "notNow". Both ends must change together,
  // since a string it doesn't know counts as no choice.
  explicit ConnectSheetView(const ForYouConnect& connect) {
    setObjectName(QStringLiteral("connect-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new PaletteText(connect.title, {dmSans(20, 600), role(&AppPalette::ink), 1.3, 0}, this);
    column->addWidget(title);
    if (!connect.body.isEmpty()) {
      column->addSpacing(8);
      column->addWidget(new PaletteText(connect.body, {dmSans(15), role(&AppPalette::muted), 1.45, 0}, this));
    }
    column->addSpacing(20);
    PillOptions options;
    options.height = 48;
    options.fontSize = 15;
    options.fit = true;
    auto* connectPill = new InkPill(connect.connectLabel, [this] { close(QStringLiteral("connect")); }, options, this);
    connectPill->setObjectName(QStringLiteral("connect-sheet-connect"));
    connectPill->setAccessibleName(connect.connectLabel);
    column->addWidget(connectPill);
    for (const ConnectChoice& choice : connect.use) {
      column->addSpacing(10);
      const QString label = QStringLiteral("Use ") + choice.address;
      // The id is copied into the lambda because `choice` is only a loop reference, and the tap
      // comes long after the constructor has returned.
      auto* use = new OutlinePill(label, [this, id = choice.accountId] { close(QStringLiteral("use:") + id); }, options, this);
      use->setObjectName(QStringLiteral("connect-sheet-use-") + choice.accountId);
      use->setAccessibleName(label);
      column->addWidget(use);
    }
    column->addSpacing(6);
    // A copy, so that only this pill gets height 44 while the others keep 48.
    PillOptions quiet = options;
    quiet.height = 44;
    auto* notNow = new OutlinePill(connect.notNowLabel, [this] { close(QStringLiteral("notNow")); }, quiet, this);
    notNow->setObjectName(QStringLiteral("connect-sheet-not-now"));
    notNow->setAccessibleName(connect.notNowLabel);
    column->addWidget(notNow);
  }

private:
  void close(const QString& value) {
    // Outside a modal route there is nothing to close, and the tap has no effect.
    if (ModalRoute* route = ModalRoute::of(this)) route->close(value);
  }
};

}  // namespace

Json forYouEventProperties(const ForYouCard& card, const std::optional<ForYouAction>& action) {
  Json properties = Json::object();
  properties["card_id"] = card.id.toStdString();
  // The category key is present for every card, with an empty string standing for `other`; the
  // kind and the action keys are left out when there is nothing to put in them.
  properties["card_category"] = card.category == ForYouCategory::other ? std::string() : wireValue(card.category).toStdString();
  if (card.kind) properties["card_kind"] = card.kind->toStdString();
  if (action) {
    properties["action_id"] = action->id.toStdString();
    properties["action_style"] = wireValue(action->style).toStdString();
    properties["action_label"] = action->label.toStdString();
  }
  return properties;
}

bool forYouLinkAllowed(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) return !url.host().isEmpty();
  // In a mailto URL the address is the path, so a bare "mailto:" or one followed only by blanks is
  // refused.
  if (scheme == QStringLiteral("mailto")) return !url.path().trimmed().isEmpty();
  return scheme == QStringLiteral("vemba");
}

QCoro::Task<> openForYouUrl(QWidget* contextRaw, QString text) {
  QPointer<QWidget> context(contextRaw);
  Container* container = Container::find(contextRaw);
  if (!container) co_return;
  // Strict parsing leaves malformed text invalid where QUrl's tolerant mode would try to repair
  // it, so such text ends at the refusal below.
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  std::optional<QString> location;
  // In-app locations are looked up before the link rule, so a web link that maps to a page of the
  // app opens here and not through the opener. Text without a scheme is not looked up, and the
  // rule then refuses it.
  if (url.isValid() && !url.scheme().isEmpty()) location = container->read(linkLocationProvider)(url);
  if (location) {
    Router* router = Router::of(contextRaw);
    if (!router) co_return;
    if (location->startsWith(QStringLiteral("/feed?"))) {
      // The matched prefix already contains the "?", so the stamp can be joined with "&". Without
      // a new stamp, opening the same card twice would give the same location.
      router->go(*location + QStringLiteral("&at=") + QString::number(freshStamp()));
      co_return;
    }
    co_await router->push(*location);
    co_return;
  }
  if (!forYouLinkAllowed(url)) {
    showMessage(contextRaw, kLinkNotValid, ToastKind::error);
    co_return;
  }
  const UrlOpener opener = container->read(urlOpenerProvider);
  if (!opener || !context) co_return;
  co_await opener(context.data(), url.toString());
}

void showForYouConnectResult(const QWidget* context, const QString& appName, ForYouConnectResult result) {
  switch (result) {
    case ForYouConnectResult::connected:
      showMessage(context, appName + QStringLiteral(" is connected."), ToastKind::success);
      break;
    case ForYouConnectResult::alreadyConnected:
      showMessage(context, appName + QStringLiteral(" is already connected."), ToastKind::success);
      break;
    case ForYouConnectResult::notConnected:
      break;
    case ForYouConnectResult::openedOutside:
      showMessage(context, QStringLiteral("Finish signing in to ") + appName + QStringLiteral(" in your browser, then come back."));
      break;
    case ForYouConnectResult::failed:
      showMessage(context, QStringLiteral("Couldn't open the sign-in page for ") + appName + QStringLiteral("."),
                  ToastKind::error);
      break;
  }
}

QCoro::Task<ForYouConnectResult> BrowserConnectFlow::openConsent(QWidget* context, QString url, QString) {
  // A copy in the coroutine's own frame, so the awaited call does not depend on this flow staying
  // alive.
  const UrlOpener opener = opener_;
  if (!forYouLinkAllowed(QUrl(url)) || !opener) co_return ForYouConnectResult::failed;
  const bool opened = co_await opener(context, url);
  // The opener tells only whether the page was opened, not how consent ended, so success is
  // reported as openedOutside and never as connected.
  co_return opened ? ForYouConnectResult::openedOutside : ForYouConnectResult::failed;
}

QCoro::Task<ForYouAddOutcome> BrowserConnectFlow::addAnother(QWidget*, QString) {
  // connectAnother turns notAdded into false without a toast, so with this flow the card's action
  // is not run again.
  co_return ForYouAddOutcome::notAdded;
}

QCoro::Task<> BrowserConnectFlow::useFallback(QString accountId, QString slug, QString useAccountId) {
  auto api = api_;
  Json body = Json::object();
  body["app"] = slug.toStdString();
  body["use"] = useAccountId.toStdString();
  // The id becomes a single path segment, so it is percent-encoded: "a/b" is sent as "a%2Fb" and
  // cannot add a segment of its own.
  const QString path = QStringLiteral("/v1/accounts/") + QString::fromUtf8(QUrl::toPercentEncoding(accountId)) +
                       QStringLiteral("/fallbacks");
  co_await api->postJson(path, std::move(body));
}

// Cards with a lead source go to their owner, compose actions go to the composer, and the rest are
// posted through the deck. answerConnect calls this again after a sheet, so what must last across
// one tap travels in `sheets` and `without`.
QCoro::Task<bool> runForYouAction(QWidget* contextRaw, ForYouCard card, ForYouAction action, int sheets, bool without) {
  QPointer<QWidget> context(contextRaw);
  Container* container = Container::find(contextRaw);
  if (!container) co_return false;
  if (const ForYouLeadSource* lead = forYouLeadSourceOf(*container, card.id); lead && lead->answer) {
    // A card placed ahead of the deck is its owner's to answer.
    QCoro::Task<> answered = lead->answer(contextRaw, card, action);
    co_await std::move(answered);
    co_return true;
  }
  // Only the first pass records the tap. Repeats after a connect sheet arrive with sheets at 1 or
  // 2 and would count the same tap again.
  if (sheets == 0) capture(contextRaw, QStringLiteral("for_you_action_tapped"), forYouEventProperties(card, action));
  Router* routerRaw = Router::of(contextRaw);
  // The router is found now because a view destroyed during the wait can no longer lead to it; the
  // QPointer turns null if the router itself goes.
  QPointer<Router> router(routerRaw);

  if (action.compose) {
    // A compose action is not posted to the deck. The prefill is set before the route changes, so
    // it is already there when the page at "/" appears.
    container->read(composerPrefillProvider.notifier())->setState(std::optional<QString>(*action.compose));
    if (router) router->go(QStringLiteral("/"));
    co_return true;
  }

  std::exception_ptr failure;
  try {
    auto deck = container->read(forYouProvider.notifier());
    const std::optional<ForYouOutcome> outcome = co_await deck->act(card, action, without);
    if (outcome) {
      if (auto* task = std::get_if<ForYouTask>(&*outcome)) {
        // The thread opens even when the calling view went meanwhile.
        if (router) co_await router->push(AppRoutes::thread(task->conversationId, task->atStart));
        co_return true;
      }
    }
    // The action has been posted by now, so a vanished view still counts as success and only the
    // follow-up is skipped.
    if (!stillShown(context)) co_return true;
    // What actOn raises, such as a failed useFallback, lands in the handler below just like a
    // failed post. A repeat run started by answerConnect handles its own failure and returns
    // false, so the same error is not shown twice.
    co_await actOn(context, card, action, outcome, sheets);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return true;
  // An aborted request is not reported as an error: it gets neither an event nor a message.
  if (isAborted(failure)) co_return false;
  Json properties = forYouEventProperties(card, action);
  properties["error"] = errorKind(failure).toStdString();
  // Both steps need the view: capture finds the container through it, and the error is shown on
  // it.
  if (context) {
    capture(context.data(), QStringLiteral("for_you_action_failed"), std::move(properties));
    showError(context.data(), failure);
  }
  co_return false;
}

QCoro::Task<> dismissForYouCard(QWidget* contextRaw, ForYouCard card) {
  QPointer<QWidget> context(contextRaw);
  Container* container = Container::find(contextRaw);
  if (!container) co_return;
  if (const ForYouLeadSource* lead = forYouLeadSourceOf(*container, card.id); lead && lead->answer) {
    // Passing no action is what tells the card's owner that this is a dismissal and not an answer.
    QCoro::Task<> answered = lead->answer(contextRaw, card, std::nullopt);
    co_await std::move(answered);
    co_return;
  }
  capture(contextRaw, QStringLiteral("for_you_card_dismissed"), forYouEventProperties(card));
  std::exception_ptr failure;
  try {
    co_await container->read(forYouProvider.notifier())->dismiss(card);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && context) showError(context.data(), failure);
}

QCoro::Task<std::optional<ConnectSheetPick>> showConnectSheet(QWidget* context, ForYouConnect connect) {
  // The builder owns a copy of `connect`, so it does not depend on this coroutine's parameter when
  // the sheet calls it.
  std::function<QWidget*()> build = [connect]() -> QWidget* { return new ConnectSheetView(connect); };
  QCoro::Task<std::optional<QVariant>> shown = showVembaSheet(context, std::move(build));
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  const QString value = answer->toString();
  ConnectSheetPick pick;
  if (value == QStringLiteral("connect")) {
    pick.pick = ConnectPick::connect;
  } else if (value.startsWith(QStringLiteral("use:"))) {
    pick.pick = ConnectPick::use;
    // Drops the four characters of "use:", so "use:a1" gives "a1".
    pick.useAccountId = value.mid(4);
  } else if (value == QStringLiteral("notNow")) {
    pick.pick = ConnectPick::notNow;
  } else {
    co_return std::nullopt;
  }
  co_return std::optional<ConnectSheetPick>(pick);
}

QCoro::Task<> answerConnect(QWidget* contextRaw, ForYouCard card, ForYouAction action, ForYouConnect connect, int sheets) {
  QPointer<QWidget> context(contextRaw);
  if (!context) co_return;
  // A tap starts with sheets at 0, and each repeat passes sheets + 1, so a sheet is shown at 0 and
  // at 1. If the action still asks for an account at 2, the toast ends the loop.
  if (sheets >= 2) {
    showMessage(contextRaw, connect.title);
    co_return;
  }
  const std::optional<ConnectSheetPick> pick = co_await showConnectSheet(contextRaw, connect);
  // Closing the sheet without a choice stops the tap here, unlike "Not now", which still runs the
  // action.
  if (!pick || !context) co_return;
  switch (pick->pick) {
    case ConnectPick::notNow:
      // The action is posted again with `without` set, so it can go ahead lacking the account.
      co_await runForYouAction(context.data(), card, action, sheets + 1, true);
      break;
    case ConnectPick::use: {
      Container* container = Container::find(context.data());
      if (!container) co_return;
      std::shared_ptr<ForYouConnectFlow> flow = container->read(forYouConnectFlowProvider);
      co_await flow->useFallback(connect.accountId, connect.app, pick->useAccountId);
      if (context) co_await runForYouAction(context.data(), card, action, sheets + 1, false);
      break;
    }
    case ConnectPick::connect: {
      const bool added = co_await connectAnother(context, connect);
      // Repeated only when there is an account to use now; in the other cases connectAnother has
      // already shown whatever message applies.
      if (added && context) co_await runForYouAction(context.data(), card, action, sheets + 1, false);
      break;
    }
  }
}

}  // namespace vemba
