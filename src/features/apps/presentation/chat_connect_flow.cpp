/*
 * Draws a connect card in a chat thread and runs the consent flow behind its button. A static
 * registration hands connectCard to the card views; it builds the frame from the card and from the
 * apps list as loaded at that moment. On a pending card the button starts openConnectCard, a
 * coroutine that opens the consent through the apps notifier, checks a requested account against
 * reloaded accounts, then shows the outcome. The card widget is held in a QPointer throughout,
 * since the thread can destroy it while the consent is still open.
 */
#include "features/apps/presentation/chat_connect_flow.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/vemba_toast.h"
#include "features/apps/domain/app_errors.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/connect_feedback.h"
#include "features/apps/presentation/widgets/app_logo_views.h"
#include "features/conversations/domain/card_rules.h"
#include "features/conversations/presentation/widgets/card_frame.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/conversations/presentation/widgets/card_views.h"
#include "features/conversations/presentation/widgets/chat_connect.h"
#include "features/conversations/presentation/widgets/connect_card_actions.h"

namespace vemba {

namespace {

// Arguments come by value so the coroutine frame owns them after the click handler has returned.
// The container is a raw pointer and has to outlive the whole run.
QCoro::Task<> openConnectCard(QPointer<QWidget> context, Container* container, MessageCard card, QString url) {
  const std::optional<QString> app = card.toolkit;
  const std::optional<CardAccountRef> requested = card.accounts ? card.accounts->account : std::nullopt;
  const AsyncValue<QList<ConnectedApp>> listed = container->read(appsProvider);
  // Worked out once, before the consent, so the error toast and the result toast name the app the
  // same way.
  const std::optional<QString> name =
      connectCardAppName(listed.hasValue() ? std::optional(*listed.value()) : std::nullopt, card);
  auto apps = container->read(appsProvider.notifier());
  ConnectResult result = ConnectResult::failed;
  std::exception_ptr failure;
  try {
    result = co_await apps->openConsent(url, app, AppEntry::chat);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Logging does not depend on the card still being there; only the toast needs the widget.
    logAppError(AppAction::connect, failure, app);
    if (context) VembaToast::error(context, appErrorMessage(failure, AppAction::connect, name));
    co_return;
  }
  if (requested && app && (result == ConnectResult::connected || result == ConnectResult::notConnected)) {
    // The consent may have connected another account than the one the card asked for.
    auto accounts = container->read(accountsProvider.notifier());
    co_await accounts->refresh();
    // The reloaded list decides in both directions: a first result of connected can become
    // notConnected, and the reverse. Without a loaded value the check runs on an empty list.
    const AsyncValue<QList<Account>> loaded = container->read(accountsProvider);
    const QList<Account> list = loaded.hasValue() ? *loaded.value() : QList<Account>();
    result = connectLanded(*app, requested->id, list) ? ConnectResult::connected : ConnectResult::notConnected;
  }
  if (!context) co_return;
  showConnectResult(context, name.value_or(QStringLiteral("The app")), result);
  // An empty optional compares unequal, so a card without a toolkit gets no offer, and neither
  // does one whose account check ended in notConnected.
  if (app == QLatin1String("gmail") && result == ConnectResult::connected) co_await offerBankAlerts(context, *container);
}

// The app the card is about, as the logo view draws it: the listed app of its toolkit, else its name alone.
ConnectedApp cardApp(const std::optional<QList<ConnectedApp>>& apps, const MessageCard& card) {
  // The connected flag is not tested here, unlike in connectCardAppName, so an app that is listed
  // but not yet connected is still drawn from its list entry.
  if (apps && card.toolkit)
    for (const ConnectedApp& a : *apps)
      if (a.slug == *card.toolkit) return a;
  ConnectedApp app;
  app.slug = card.toolkit.value_or(QString());
  app.name = connectCardAppName(card).value_or(cardTitle(card));
  return app;
}

// A pending card gets a clay frame and action buttons; a settled one gets a hairline frame, a
// status chip and, if known, the address in use.
QWidget* connectCard(const CardViewInput& in) {
  const MessageCard& card = in.card;
  const bool pending = card.status == CardStatus::pending;
  std::optional<QList<ConnectedApp>> apps;
  if (in.callbacks.container)
    if (const AsyncValue<QList<ConnectedApp>> listed = in.callbacks.container->read(appsProvider); listed.hasValue())
      apps = *listed.value();

  auto* frame = new CardFrame(pending ? role(&AppPalette::clay) : role(&AppPalette::hairline));
  frame->setObjectName(QStringLiteral("connect-card"));
  QVBoxLayout* body = frame->column();
  body->addWidget(cardHeaderRow(new SectionCaps(cardKindLabel(card)), pending ? nullptr : new CardStatusChip(card)));

  auto* head = new QWidget();
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  if (in.callbacks.container) {
    auto* logo = new AppLogoBadge(*in.callbacks.container, cardApp(apps, card), 28, head);
    logo->setObjectName(QStringLiteral("connect-card-logo"));
    row->addWidget(logo, 0, Qt::AlignTop);
  }
  auto* title = cardText(cardTitle(card), 16, 500, role(&AppPalette::ink));
  title->setObjectName(QStringLiteral("card-title"));
  row->addWidget(title, 1);
  cardHeightForWidth(head);
  body->addWidget(head);
  // Skips the line when the title already holds the name: "Connect Gmail" with the name "Gmail"
  // adds nothing, while "Connect your mail" would get a "Gmail" line.
  if (const std::optional<QString> name = connectCardAppName(apps, card); name && !cardTitle(card).contains(*name)) {
    auto* line = cardText(*name, 13, 500, role(&AppPalette::muted));
    line->setObjectName(QStringLiteral("connect-card-app"));
    body->addWidget(line);
  }
  const ReadableDetail detail = readableDetail(card.detail);
  for (QStringView line : detail.lines) body->addWidget(cardText(line.toString(), 14, 400, role(&AppPalette::ink)));

  if (!pending) {
    if (auto address = useAddressOf(card.accounts, card.answer)) body->addWidget(new CardRow(QStringLiteral("Using"), *address));
    return frame;
  }
  // Both lambdas copy the input, because the reference passed to this function need not live until
  // a click.
  auto resolve = [in](CardChoice choice, std::optional<QString> answer) { in.resolve(choice, std::move(answer)); };
  QPointer<QWidget> view(frame);
  auto connect = [in, view](QString url) {
    if (!view) return;
    // An in-app location, or no container to run the flow in: the thread's plain way.
    if (in.card.opensInApp() || !in.callbacks.container) {
      if (in.callbacks.connect) return in.callbacks.connect(in.message, url);
      return openConnectCardUrl(view, in.message, url);
    }
    fireAndLog(openConnectCard(view, in.callbacks.container, in.card, url), QStringLiteral("connect card"));
  };
  body->addWidget(new ConnectCardActions(card, in.busy, resolve, connect));
  return frame;
}

// Runs during static initialisation, so no start-up call is needed. The kind alone decides whether
// a card is taken; the second argument is ignored.
const CardViewRegistration appsCardViews([](CardViews& views) {
  views.add({.rank = 50,
             .form = ActionCardView::Form::connect,
             .takes = [](const MessageCard& card, const std::optional<QString>&) { return card.kind == CardKind::connect; },
             .build = connectCard});
});

}  // namespace

std::optional<QString> connectCardAppName(const std::optional<QList<ConnectedApp>>& apps, const MessageCard& card) {
  if (apps && card.toolkit)
    for (const ConnectedApp& a : *apps)
      if (a.slug == *card.toolkit && a.connected) return a.name;
  return connectCardAppName(card);
}

}  // namespace vemba
