/*
 * Shows the user's invite code and lets them copy or share the link behind it. The constructor
 * builds the widgets once; after that rebuild only changes their text, visibility and enabled
 * state from the watched inviteProvider. url_ carries the link from rebuild to the two pills and
 * is empty whenever there is no invite, which both actions check first. A share that fails falls
 * back to copying, and the retry button invalidates the provider instead of fetching by itself.
 */
#include "features/invites/presentation/invite_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/network/describe_error.h"
#include "core/widgets/run_for.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/invites/data/invite_api.h"

namespace vemba {

namespace {

class InviteCard : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    painter.setPen(QPen(p.hairline, 1));
    painter.setBrush(p.card);
    // A one pixel pen is centred on its path, so the half pixel inset keeps the whole border
    // inside the widget and its straight edges sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
  }
};

QFont monospace(qreal size, qreal letterSpacing) {
  QFont font = dmSans(size, 500, letterSpacing);
  // Replaces only the family of the base font; size, weight and letter spacing stay. The names are
  // tried in order, and the style hint guides the choice when none is installed.
  font.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Roboto Mono"), QStringLiteral("DejaVu Sans Mono"),
                    QStringLiteral("Courier")});
  font.setStyleHint(QFont::Monospace);
  return font;
}

PillOptions pill(const QString& icon) {
  PillOptions options;
  options.icon = icon;
  options.height = 48;
  options.fontSize = 15;
  return options;
}

// Turns any exception from the sharer into false, so the caller needs a single callback for both
// outcomes. The parameters are taken by value because the coroutine may outlive the call that
// started it.
QCoro::Task<bool> shareOrFail(InviteSharer sharer, QString text, std::optional<QRect> origin) {
  try {
    co_await sharer(std::move(text), origin);
  } catch (...) {
    co_return false;
  }
  co_return true;
}

}  // namespace

InviteScreen::InviteScreen(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("invite-screen"));
  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();

  PageHeaderOptions header;
  header.titleSize = 18;
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Invite friends"), header, host));
  column->addWidget(verticalGap(22, host));
  const TextStyle title = pageTitleStyle(this, 28, std::nullopt, 600);
  column->addWidget(new PaletteText(QStringLiteral("Invite someone to Vemba"),
                                    {title.font(), role(&AppPalette::ink), title.height.value_or(1.15), 0}, host));
  column->addWidget(verticalGap(12, host));
  column->addWidget(new PaletteText(
      QStringLiteral("Vemba is still rolling out gradually. Invite friends you think should get early access."),
      {dmSans(15), role(&AppPalette::muted), 1.6, 0}, host));
  column->addWidget(verticalGap(24, host));

  auto* card = new InviteCard(host);
  ShadowHalo::attach(card, 22, &AppPalette::cardShadow);
  auto* inside = new QVBoxLayout(card);
  inside->setContentsMargins(18, 18, 18, 18);
  inside->setSpacing(0);
  inside->addWidget(new SectionCaps(QStringLiteral("Your invite code"), QMargins(), 0.2, card));
  inside->addWidget(verticalGap(8, card));
  code_ = new PaletteText(QString(), {monospace(20, 2), role(&AppPalette::ink), 0, 1}, card);
  code_->setObjectName(QStringLiteral("invite-link"));
  inside->addWidget(code_);
  note_ = new PaletteText(QString(), {monospace(15, 0), role(&AppPalette::muted), 0, 1}, card);
  // Shares its object name with code_. rebuild shows exactly one of the two, so a lookup by this
  // name has to consider visibility.
  note_->setObjectName(QStringLiteral("invite-link"));
  inside->addWidget(note_);
  retryGap_ = verticalGap(8, card);
  inside->addWidget(retryGap_);
  retry_ = new TextButton(
      QStringLiteral("Try again"), role(&AppPalette::ink), 14,
      [this] { watcher_.container().invalidate(inviteProvider); }, card);
  retry_->setObjectName(QStringLiteral("invite-retry"));
  inside->addWidget(retry_, 0, Qt::AlignLeft);
  column->addWidget(card);
  column->addWidget(verticalGap(18, host));

  auto* pills = new QHBoxLayout;
  pills->setSpacing(12);
  copy_ = new OutlinePill(
      QStringLiteral("Copy Link"), [this] { copy(); }, pill(QStringLiteral("content_copy")), host);
  copy_->setObjectName(QStringLiteral("invite-copy"));
  share_ = new InkPill(
      QStringLiteral("Share"), [this] { share(); }, pill(QStringLiteral("ios_share")), host);
  share_->setObjectName(QStringLiteral("invite-share"));
  pills->addWidget(copy_, 1);
  pills->addWidget(share_, 1);
  column->addLayout(pills);
  // Must stay last: rebuild uses the labels, the gap and the buttons created above without null
  // checks.
  watcher_.rebuildNow();
}

// isVisibleTo ignores whether the screen itself is shown, so the right line is returned even
// before the window opens.
QString InviteScreen::codeLine() const { return code_->isVisibleTo(this) ? code_->text() : note_->text(); }

void InviteScreen::rebuild() {
  const AsyncValue<Invite> invite = watcher_.watch(inviteProvider);
  // A value wins over an error: if the state holds both, the invite stays on display and no retry
  // is offered.
  const bool failed = !invite.hasValue() && invite.hasError();
  // Cleared on every pass so that a link from an earlier state cannot be copied or shared while
  // the next one loads or after it fails.
  url_.reset();
  if (invite.hasValue()) {
    url_ = invite.value()->url;
    // An empty code is allowed, since only the link is required; the pills work the same in that
    // case.
    code_->setText(invite.value()->code.isEmpty() ? QStringLiteral("Your link is ready") : invite.value()->code);
  } else {
    note_->setText(failed ? describeError(invite.error()) : QStringLiteral("Preparing your link…"));
  }
  code_->setVisible(invite.hasValue());
  note_->setVisible(!invite.hasValue());
  retry_->setVisible(failed);
  // The gap is hidden together with the button, otherwise the card would keep 8 pixels of blank
  // space under the text.
  retryGap_->setVisible(failed);
  copy_->setEnabled(url_.has_value());
  share_->setEnabled(url_.has_value());
}

void InviteScreen::copy(const QString& confirmation) {
  if (!url_) return;
  if (auto clipboard = watcher_.read(clipboardProvider)) clipboard->setText(*url_);
  VembaToast::success(this, confirmation);
}

void InviteScreen::share() {
  if (!url_) return;
  std::optional<QRect> origin;
  if (share_->isVisible() && !share_->size().isEmpty())
    origin = QRect(share_->mapTo(window(), QPoint(0, 0)), share_->size());
  // The link is copied into the text here, so a rebuild during sharing does not change what is
  // sent. The fallback reads url_ again when it runs and does nothing if the invite is gone by
  // then.
  runFor(this, shareOrFail(watcher_.read(inviteSharerProvider), kShareText + QLatin1Char(' ') + *url_, origin),
         [this](bool shared) {
           if (!shared) copy(kCopiedFallback);
         });
}

}  // namespace vemba
#include "moc_invite_screen.cpp"
