/*
 * Lays out the frame around the pages: a centred column with the offline banner above the
 * navigator, and a round menu button floating over it. setLocation() is where a page change
 * enters; it stores the path, passes it to an open drawer and has syncMenuButton() choose between
 * menu and back. The button opens the drawer through its nearest AppShell ancestor, and Ctrl+K
 * does the same where the menu is shown. The banner and the shell each have a watcher of their
 * own, so the connection message and the call mode update them independently.
 */
#include "app/shell/app_shell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/shell/app_drawer.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/presentation/call_mode.h"
#include "features/location/presentation/share_location_on_open.h"
#include "features/settings/presentation/offline_message.h"

namespace vemba {
MenuButton::MenuButton(std::function<void()> back, QWidget* parent) : QWidget(parent) {
  setFixedSize(44, 44);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleRole(this, QAccessible::Button);
  setBack(std::move(back));
}

void MenuButton::keyPressEvent(QKeyEvent* event) {
  const bool press = event->modifiers() == Qt::NoModifier &&
                     (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
  if (!press) return QWidget::keyPressEvent(event);
  if (back_)
    back_();
  else
    openDrawer(this);
}

// An empty function makes this the menu button and any other makes it a back button. Name,
// tooltip, spoken name and icon all follow from back_, so the role should be changed only through
// here.
void MenuButton::setBack(std::function<void()> back) {
  back_ = std::move(back);
  setObjectName(back_ ? QStringLiteral("menu-back") : QStringLiteral("open-drawer"));
  setToolTip(back_ ? QStringLiteral("Back") : QStringLiteral("Open menu"));
  setAccessibleName(toolTip());
  announceNameChange(this);
  update();
}

// Climbs from the given widget to the nearest AppShell, so any widget inside the shell can open
// the drawer without holding a pointer to it. Outside a shell nothing happens.
void MenuButton::openDrawer(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* shell = qobject_cast<AppShell*>(w)) {
      shell->openDrawer();
      return;
    }
  }
}

int MenuButton::clearance(const QWidget*) { return 12; }

void MenuButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette& palette = AppPalette::of(this);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The glass fill (the plain translucent form: blurring the page below costs a grab per frame).
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(hovered_ ? palette.peach : palette.glass);
  p.drawEllipse(r);
  drawIcon(p, QRectF(12, 12, 20, 20), back_ ? QStringLiteral("arrow_back_rounded") : QStringLiteral("menu_rounded"),
           palette.ink);
}

void MenuButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  if (back_)
    back_();
  else
    openDrawer(this);
}

void MenuButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}
void MenuButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

OfflineBanner::OfflineBanner(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("offline-banner"));
  // Toasts keep clear of the banner, so both read.
  setProperty(VembaToast::kKeepClear, true);
  // Settles at construction whether the banner is shown, instead of waiting for the first change.
  watcher_.rebuildNow();
}

// Must run only once, as it installs a layout and a connection; rebuild() ensures this by testing
// text_.
void OfflineBanner::makeParts() {
  // Made the first time the banner shows: most starts are online, and nothing of it is drawn until then.
  auto* row = new QHBoxLayout(this);
  // With the column at the shell's left edge, the menu button covers 16 to 60, so starting at 76
  // leaves a gap of 16 beside it.
  row->setContentsMargins(76, 10, 8, 10);
  row->setSpacing(10);
  // An empty spacer: paintEvent draws the icon itself at the same left offset of 76 and the same
  // size of 18, so these numbers have to change together.
  auto* icon = new QWidget(this);
  icon->setFixedSize(18, 18);
  icon->setObjectName(QStringLiteral("offline-icon"));
  row->addWidget(icon);
  text_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::ink), 0, 0}, this);
  row->addWidget(text_, 1);
  auto* retry = new OutlinePill(
      QStringLiteral("Try again"),
      [this] {
        if (auto again = watcher_.read(shellRetryConnectionProvider)) again();
      },
      [] {
        PillOptions o;
        o.expand = false;
        o.height = 32;
        o.fontSize = 13;
        o.padding = QMargins(12, 0, 12, 0);
        return o;
      }(),
      this);
  retry->setObjectName(QStringLiteral("offline-retry"));
  row->addWidget(retry);
  // "Try again" is taken by a Tab or a click only. The focus Qt hands on when the focused control is hidden,
  // disabled or removed (a sheet closing, a button turning busy, an answered card) goes back near where it
  // was: the next Enter must not reload everything.
  connect(qApp, &QApplication::focusChanged, this, [this, retry](QWidget*, QWidget* now) {
    if (now != retry) {
      // A change to no focus at all is skipped, so lastFocus_ keeps the last real widget even if
      // the focus passes through null on its way to the button.
      if (now) lastFocus_ = now;
      return;
    }
    QWidget* was = lastFocus_.data();
    // If the previous widget could still hold the focus, the move here was deliberate and stands.
    if (!was || (was->isVisible() && was->isEnabled())) return;
    QPointer<QWidget> near(was->parentWidget());
    // Queued so that the focus is not moved again in the middle of Qt's own focus change. By the
    // time it runs the focus may have gone elsewhere, hence the check at its start.
    QMetaObject::invokeMethod(
        this,
        [near, retry] {
          if (QApplication::focusWidget() != retry) return;
          for (QWidget* w = near.data(); w; w = w->parentWidget())
            if (w->isVisible() && w->isEnabled()) {
              w->setFocus(Qt::OtherFocusReason);
              return;
            }
        },
        Qt::QueuedConnection);
  });
}

// No message hides the banner, and the column's layout then gives its height to the page. The
// parts are made before the text is set, since text_ is null until then.
void OfflineBanner::rebuild() {
  const std::optional<QString> message = watcher_.watch(offlineMessageProvider);
  message_ = message.value_or(QString());
  if (message && !text_) makeParts();
  if (text_) text_->setText(message_);
  setVisible(message.has_value());
}

void OfflineBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor fill = AppPalette::of(this).danger;
  fill.setAlphaF(0.14);
  p.fillRect(rect(), fill);
  p.setRenderHint(QPainter::Antialiasing);
  drawIcon(p, QRectF(76, (height() - 18) / 2.0, 18, 18), QStringLiteral("wifi_off"), AppPalette::of(this).ink);
}

AppShell::AppShell(QWidget* navigator, Container& container, QWidget* parent)
    : QWidget(parent), navigator_(navigator), container_(container), watcher_(this, [this] { syncMenuButton(); }, &container) {
  setObjectName(QStringLiteral("app-shell"));
  column_ = new QWidget(this);
  column_->setObjectName(QStringLiteral("shell-column"));
  auto* layout = new QVBoxLayout(column_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  banner_ = new OfflineBanner(container, column_);
  layout->addWidget(banner_);
  navigator_->setParent(column_);
  layout->addWidget(navigator_, 1);
  // A child of the shell and not of the column, so it keeps its place at the shell's corner when
  // the column is centred. It has to exist before rebuildNow() below, which reaches it through
  // syncMenuButton().
  menu_ = new MenuButton({}, this);
  menu_->raise();
  // Every signed-in page: the location is shared after the first frame and when the window comes back.
  new ShareLocationOnOpen(container, this);
  // The desktop form of the edge swipe.
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), this);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] {
    // The shortcut follows the menu button: on pages that hide it, the keys do nothing.
    if (showMenu_ && isVisible()) openDrawer();
  });
  watcher_.rebuildNow();
}

void AppShell::setLocation(const QString& path, bool showMenu) {
  location_ = path;
  showMenu_ = showMenu;
  MenuVisibility::set(navigator_, showMenu);
  menu_->setVisible(showMenu);
  menu_->raise();
  if (drawer_) drawer_->setLocation(path);
  // location_ is a plain member that the watcher cannot observe, so the button's role has to be
  // worked out again by hand, after the new path is stored.
  watcher_.rebuildNow();
}

void AppShell::syncMenuButton() {
  std::function<void()> back;
  // The call mode turns the button into "Back" only on "/", where pressing it ends the mode. On
  // other paths the condition stops early and the mode is not watched.
  if (location_ == u"/" && watcher_.watch(callModeProvider(std::nullopt))) {
    std::shared_ptr<CallModeNotifier> mode = watcher_.read(callModeProvider(std::nullopt).notifier());
    // The captured shared pointer keeps the notifier alive for as long as the button holds this
    // function.
    back = [mode] { mode->end(); };
  }
  menu_->setBack(std::move(back));
}

void AppShell::openDrawer() {
  // A second request while a drawer is open is ignored, so two never lie on top of each other.
  if (drawer_) return;
  drawer_ = AppDrawer::open(this, location_);
}

void AppShell::place() {
  // The column is capped and centred: a shell 200 wider than maxColumnWidth puts it at x = 100, a
  // narrower one at 0 with the full width.
  const int width = std::min(this->width(), maxColumnWidth);
  column_->setGeometry((this->width() - width) / 2, 0, width, height());
  // Relative to the whole shell, not to the column.
  menu_->move(16, MenuButton::clearance(this));
  menu_->raise();
}

void AppShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void AppShell::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppPalette::of(this).background); }

}  // namespace vemba
#include "moc_app_shell.cpp"
