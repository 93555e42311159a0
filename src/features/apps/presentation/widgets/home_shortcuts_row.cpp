/*
 * Shows the home view's shortcuts and opens the flow behind a tapped one. The provider drives
 * rebuild(), which replaces the buttons when the shortcuts change and keeps the shown state in
 * shown_. A tap travels from the button through shortcutTapped to open(), which hands shown_ on so
 * that the report refers to the rotation the user saw.
 */
#include "features/apps/presentation/widgets/home_shortcuts_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/presentation/app_detail_screen.h"
#include "features/apps/presentation/home_shortcuts_provider.h"
#include "features/apps/presentation/widgets/app_logo_views.h"

namespace vemba {

namespace {

// One round shortcut with its label under it; a click or Enter/Space taps it.
class ShortcutButton : public QWidget {
public:
  ShortcutButton(const ShortcutApp& app, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(6);
    QWidget* face = nullptr;
    // Ids found in the catalogue get their logo; of the rest, "trusted_people" gets the people
    // icon and any other id the call icon.
    if (auto entry = catalogEntryById(app.id))
      face = new CatalogLogo(*entry, 44, this);
    else
      face = new SoftCircle({app.id == u"trusted_people" ? QStringLiteral("people") : QStringLiteral("call"),
                             std::nullopt, role(&AppPalette::ink)},
                            44, role(&AppPalette::sunken), this);
    column->addWidget(face, 0, Qt::AlignHCenter);
    column->addWidget(new PaletteText(app.label, {dmSans(12, 500), role(&AppPalette::ink), 1.2, 2, Qt::AlignHCenter}, this));
    // The fixed width makes long labels wrap, up to two lines, instead of widening the row.
    setFixedWidth(96);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleRole(this, QAccessible::Button, app.label);
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      onTap_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

private:
  std::function<void()> onTap_;
};

}  // namespace

HomeShortcutsRow::HomeShortcutsRow(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("home-shortcuts"));
  auto* across = new QHBoxLayout(this);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(8);
  connect(this, &HomeShortcutsRow::shortcutTapped, this, &HomeShortcutsRow::open);
  // Comes last because rebuild() fills the layout created above.
  watcher_.rebuildNow();
}

void HomeShortcutsRow::rebuild() {
  const HomeShortcuts next = watcher_.watch(homeShortcutsProvider);
  // Skips the work when the state is the same and buttons exist exactly when there are shortcuts.
  // The second test still lets a first run build its buttons if the state equals the initial one.
  if (next == shown_ && !buttons_.isEmpty() == !next.shortcuts.isEmpty()) return;
  shown_ = next;
  for (QWidget* button : buttons_) {
    // Hidden at once but deleted later, so a button stays alive if the rebuild happens during its
    // own tap.
    button->hide();
    button->deleteLater();
  }
  buttons_.clear();
  // Empties the layout, including the stretch from the last round. Deleting a layout item does not
  // delete its widget; the loop above took care of those.
  auto* across = static_cast<QHBoxLayout*>(layout());
  while (QLayoutItem* item = across->takeAt(0)) delete item;
  for (const ShortcutApp& app : next.shortcuts) {
    // Copied for the lambda, which outlives the list being walked.
    const QString id = app.id;
    auto* button = new ShortcutButton(app, [this, id] { emit shortcutTapped(id); }, this);
    button->setObjectName(QStringLiteral("home-shortcut-") + id);
    buttons_.append(button);
    across->addWidget(button);
  }
  // The stretch takes the spare width and keeps the buttons at the left.
  across->addStretch(1);
  setVisible(!buttons_.isEmpty());
}

void HomeShortcutsRow::open(const QString& id) { openHomeShortcut(this, watcher_.container(), shown_, id); }

// Reporting comes before the lookup, so a tap is reported even if the id is then unknown or no
// router is found; without a since value there is no report. Ids with a toolkit open that app's
// page, and the others go to a route.
void openHomeShortcut(QWidget* context, Container& container, const HomeShortcuts& shown, const QString& id) {
  if (shown.since) container.read(shortcutReporterProvider)->tapped(id, *shown.since);
  const std::optional<ShortcutApp> app = ShortcutApp::byId(id);
  if (!app) return;
  if (const std::optional<QString> toolkit = app->toolkit()) {
    openAppPage(context, container, *toolkit, AppEntry::homeShortcut);
    return;
  }
  Router* router = Router::of(context);
  if (!router) return;
  fireAndLog(router->push(id == u"trusted_people" ? QStringLiteral("/connections") : QStringLiteral("/calls/settings")),
             QStringLiteral("[apps] shortcut"));
}

}  // namespace vemba
