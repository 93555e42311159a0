/*
 * Builds the page that shows what is known about the user, and keeps it in step with the
 * container. The constructor creates a ComposerPage whose content comes from body(); that leaves
 * the count line and the mailbox area blank, and rebuild() fills them from the watched memories
 * and mailboxes. Text sent from the composer goes to teach(), which adds it as a memory. Callbacks
 * that can run late hold the page through a QPointer and test it before use, while the container
 * is held by plain address and must outlive them.
 */
#include "features/inputs/presentation/inputs_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/icons.h"
#include "core/navigation/page_refresh.h"
#include "core/navigation/router.h"
#include "core/widgets/run_for.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/color_role.h"
#include "core/widgets/dashed_outline.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/presentation/app_detail_screen.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/composer/presentation/composer_page.h"
#include "features/inputs/presentation/widgets/context_import_sheet.h"
#include "features/profile/presentation/know_you_section.h"
#include "features/profile/presentation/profile_providers.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

namespace {

// "Connect email": a stadium drawn with a dashed outline in the muted colour.
class ConnectEmailPill : public QAbstractButton {
public:
  // The tap handler is copied into the connection, so the caller's function may go out of scope;
  // an empty one makes a click do nothing.
  ConnectEmailPill(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("inputs-connect-email"));
    setText(QStringLiteral("\u2709  Connect email"));
    setAccessibleName(QStringLiteral("Connect email"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 999);
    connect(this, &QAbstractButton::clicked, this, [onTap] {
      if (onTap) onTap();
    });
  }
  // Measured with the same font that paintEvent() sets, since the widget's own font is never
  // changed. The 32 extra pixels leave 16 on each side of the centred text.
  QSize sizeHint() const override {
    return QSize(QFontMetrics(dmSans(13)).horizontalAdvance(text()) + 32, 36);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    DashedOutlinePainter(p.muted, 1.2, 4, 3).paint(painter, QRectF(rect()));
    painter.setFont(dmSans(13));
    painter.setPen(p.ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The slug is compared in lower case, so "Gmail" and "gmail" both match. An app that is listed but
// not connected is rejected whatever its slug.
bool isMailbox(const ConnectedApp& app) {
  const QString slug = app.slug.toLower();
  return app.connected && (slug == u"gmail" || slug == u"outlook");
}

}  // namespace

const Provider<QList<ConnectedApp>> connectedMailboxesProvider =
    Provider<QList<ConnectedApp>>("connectedMailboxesProvider", [](Ref& ref) {
      QList<ConnectedApp> out;
      // While the app list has no value, during loading or after a failure, this walks an empty
      // list and the result is empty. Watching the list makes the result follow it.
      for (const ConnectedApp& app : ref.watch(appsProvider).value().value_or(QList<ConnectedApp>()))
        if (isMailbox(app)) out.append(app);
      return out;
    });

// Only exactly one takes the singular: 0 gives "0 things learned about you" and 1 gives "1 thing
// learned about you".
QString InputsScreen::countLine(int count) {
  return count == 1 ? QStringLiteral("1 thing learned about you") : QString::number(count) + QStringLiteral(" things learned about you");
}

InputsScreen::InputsScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("inputs-screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  page_ = new ComposerPage(container, [this](QWidget* parent, QMargins insets) { return body(parent, insets); },
                           QStringLiteral("Teach Vemba how you buy\u2026"), this);
  column->addWidget(page_);
  connect(page_, &ComposerPage::sendRequested, this, [this](const QString& text) { teach(text); });
  // A list that failed earlier (at start, say) is asked for again: without it the page would offer to
  // connect mail that is connected.
  if (container.read(appsProvider).hasError())
    fireAndLog(container.read(appsProvider.notifier())->refresh(), QStringLiteral("inputs apps refresh"));
  // The handler captures the container and not the page, because neither refresh needs any of the
  // page's widgets.
  Container* box = &container;
  PageRefresh::set(this, [box] {
    fireAndLog(box->read(memoriesProvider.notifier())->refresh(), QStringLiteral("inputs refresh"));
    fireAndLog(refreshKnowYou(box), QStringLiteral("know-you refresh"));
  });
  // Has to come after the ComposerPage: rebuild() writes to count_ and mailboxColumn_ without a
  // null check, and both are created by body().
  watcher_.rebuildNow();
}

// Creates the fixed parts of the page and keeps pointers to the two that change. The widgets are
// parented to the one that carries the scrolling column, not to the outer body that is returned.
QWidget* InputsScreen::body(QWidget* parent, QMargins insets) {
  auto* body = new QWidget(parent);
  QVBoxLayout* column = scrollingColumn(body, insets);
  QWidget* host = column->parentWidget();
  column->setSpacing(0);
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("What Vemba knows"), PageHeaderOptions(), host));
  column->addWidget(verticalGap(8, host));
  column->addWidget(new PaletteText(QStringLiteral("The more Vemba knows, the better it helps you."),
                                    {dmSans(15), role(&AppPalette::muted), 1.35, 0}, host));
  column->addWidget(verticalGap(6, host));
  count_ = new PaletteText(QString(), {dmSans(12), role(&AppPalette::muted)}, host);
  count_->setObjectName(QStringLiteral("inputs-count"));
  column->addWidget(count_);
  column->addWidget(verticalGap(20, host));
  column->addWidget(new SectionCaps(QStringLiteral("What Vemba knows"), QMargins(0, 0, 0, 8), 0.12, host));
  column->addWidget(new KnowYouSection(watcher_.container(), router_, host));
  column->addWidget(verticalGap(24, host));
  column->addWidget(new SectionCaps(QStringLiteral("Email accounts"), QMargins(0, 0, 0, 8), 0.12, host));
  mailboxes_ = new QWidget(host);
  mailboxColumn_ = new QVBoxLayout(mailboxes_);
  mailboxColumn_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(mailboxes_);
  column->addWidget(verticalGap(24, host));
  column->addWidget(new SectionCaps(QStringLiteral("Learn from my AI"), QMargins(0, 0, 0, 8), 0.12, host));
  auto* sources = new QWidget(host);
  auto* sourcesRow = new QHBoxLayout(sources);
  sourcesRow->setContentsMargins(0, 0, 0, 0);
  sourcesRow->setSpacing(10);
  Container* box = &watcher_.container();
  for (const ImportAssistant& a : inputsSources()) {
    QPointer<InputsScreen> self(this);
    // The assistant is captured by value, as the loop's reference is gone when the card is tapped.
    auto* card = new AssistantCard(a, {32, 14, 18, std::nullopt}, [self, box, a] {
      if (self) fireAndLog(showContextImportSheet(self, *box, a), QStringLiteral("import sheet"));
    }, sources);
    card->setObjectName(sourceKey(a));
    card->setAccessibleName(QStringLiteral("Learn from ") + a.name);
    // The same stretch for each card shares the row's width equally between them.
    sourcesRow->addWidget(card, 1);
  }
  column->addWidget(sources);
  column->addStretch(1);
  return body;
}

// Updates the count at every run but recreates the mailbox widgets only when their list differs,
// so a new memory does not disturb the chips.
void InputsScreen::rebuild() {
  const AsyncValue<QList<Memory>> memories = watcher_.watch(memoriesProvider);
  const QList<ConnectedApp> mailboxes = watcher_.watch(connectedMailboxesProvider);
  // Without a value the line is hidden, so loading is not shown as zero things learned.
  count_->setVisible(memories.hasValue());
  if (memories.hasValue()) count_->setText(countLine(int(memories.value()->size())));
  // The flag matters on the first run: shownMailboxes_ starts empty and would equal an empty list,
  // and the "Connect email" pill would then never be created.
  if (mailboxesBuilt_ && mailboxes == shownMailboxes_) return;
  mailboxesBuilt_ = true;
  shownMailboxes_ = mailboxes;
  // takeAt() passes ownership of the layout item to this loop, which deletes it. The widget goes
  // through deleteLater() so that it outlives any event handler of its own that is still running.
  while (QLayoutItem* item = mailboxColumn_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  Container* box = &watcher_.container();
  QPointer<InputsScreen> self(this);
  if (mailboxes.isEmpty()) {
    auto* connect = new ConnectEmailPill([self] {
      if (Router* router = self ? self->router_.data() : nullptr) fireAndLog(router->push(QStringLiteral("/connectors")), QStringLiteral("open connectors"));
    }, mailboxes_);
    mailboxColumn_->addWidget(connect, 0, Qt::AlignLeft);
    return;
  }
  auto* chips = new QWidget(mailboxes_);
  auto* flow = new FlowLayout(chips, 6, 6);
  for (const ConnectedApp& app : mailboxes) {
    QStringList addresses;
    for (const AccountRef& account : app.accounts) addresses.append(account.address);
    // Falls back step by step: the addresses of the accounts, then the app's single account, then
    // its name. An app with no accounts and an empty account string gets one chip with the app's
    // name.
    if (addresses.isEmpty()) addresses.append(app.account.value_or(QString()).isEmpty() ? app.name : *app.account);
    for (const QString& address : addresses) {
      // Copied out of the loop's item, which no longer exists when the chip is tapped; every chip
      // of one app opens the same page.
      const QString slug = app.slug;
      auto* chip = new ChipPill(address, false, [self, box, slug] {
        if (self) openAppPage(self->router_, *box, slug, AppEntry::inputs);
      }, nullptr, 13, chips);
      chip->setObjectName(QStringLiteral("inputs-mailbox-") + address);
      chip->setAccessibleName(address);
      flow->addWidget(chip);
    }
  }
  mailboxColumn_->addWidget(chips);
}

// Adds the text as a memory and reports the outcome. The toast and the error need a living page
// and test for it; the know-you refresh goes through the container and is not tied to that test.
void InputsScreen::teach(const QString& text) {
  QPointer<InputsScreen> self(this);
  Container* box = &watcher_.container();
  runFor(this, watcher_.read(memoriesProvider.notifier())->add(text),
         [self, box](const Memory&) {
           if (self) VembaToast::success(self, QStringLiteral("Learned."));
           fireAndLog(refreshKnowYou(box), QStringLiteral("know-you refresh"));
         },
         [self](const std::exception_ptr& error) {
           if (self) showError(self, error);
         });
}

}  // namespace vemba
#include "moc_inputs_screen.cpp"
