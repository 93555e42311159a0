/*
 * Builds the notification settings page once and then keeps it up to date from two watched states,
 * the push permission and the account's preferences. The constructor creates all the fixed
 * widgets, and rebuild shows, hides and fills them. A switch the user moves goes through flip to
 * the preferences notifier, whose new state comes back through rebuild. The retry button and the
 * refresh shortcut both ask the same notifier to fetch again.
 */
#include "features/notifications/presentation/notifications_screen.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/run_for.h"
#include "core/widgets/error_view.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/row_card.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/notifications/presentation/notification_prefs_provider.h"
#include "features/push/push_controller.h"

namespace vemba {

namespace {

// Icon names for softCircleRow; a value outside the enum gives a null string.
QString iconFor(NotificationToggle toggle) {
  switch (toggle) {
    case NotificationToggle::needsYou: return QStringLiteral("back_hand");
    case NotificationToggle::done: return QStringLiteral("check_circle");
    case NotificationToggle::updates: return QStringLiteral("campaign");
    case NotificationToggle::forYou: return QStringLiteral("auto_awesome");
  }
  return {};
}

}  // namespace

// --- NotificationsScreen ---

NotificationsScreen::NotificationsScreen(Container& container, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("notifications-screen"));
  QVBoxLayout* column = scrollingColumn(this, screenListPadding(this));
  QWidget* host = column->parentWidget();

  column->addWidget(new ScreenHeader(
      QStringLiteral("Notifications"),
      QStringLiteral("Vemba only notifies you when you’re not looking at the app, and each kind has its own sound."),
      host));
  column->addWidget(verticalGap(24, host));

  // Both texts start empty; rebuild fills them in according to the permission.
  permissionTitle_ = new PaletteText(QString(), {dmSans(15, 500), role(&AppPalette::ink), 0, 0});
  permissionText_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::muted), 1.35, 0});
  auto* turnOn = new InkPill(QStringLiteral("Turn on"), [this] {
    fireAndLog(watcher_.read(pushControllerProvider.notifier())->ask(), QStringLiteral("[notifications] ask"));
  });
  turnOn->setObjectName(QStringLiteral("notifications-turn-on"));
  turnOn->setFixedHeight(40);
  // Kept as a member because rebuild shows the button for one permission state only.
  turnOn_ = turnOn;
  QWidget* permissionRow =
      softCircleRow(QStringLiteral("notifications_off"), roleWithAlpha(&AppPalette::violet, 1.0),
                    roleWithAlpha(&AppPalette::violet, 0.14), 36, permissionTitle_, permissionText_, turnOn, nullptr);
  permission_ = new RowCard({permissionRow}, 28, QMargins(), false, host);
  permission_->setObjectName(QStringLiteral("notifications-permission"));
  column->addWidget(permission_);
  // The gap is a widget of its own so that it can be hidden with the row; otherwise a granted
  // permission would leave 24 extra pixels above the section title.
  permissionGap_ = verticalGap(24, host);
  column->addWidget(permissionGap_);

  column->addWidget(new SectionCaps(QStringLiteral("Tell me when"), QMargins(4, 0, 0, 10), 0.12, host));
  QList<QWidget*> rows;
  for (NotificationToggle toggle : allNotificationToggles()) {
    auto* flip = new ToggleSwitch;
    flip->setObjectName(toggleKey(toggle));
    flip->setAccessibleName(titleOf(toggle));
    // The toggle is captured by value, so each switch reports its own kind after the loop has
    // moved on. The local variable hides the method of the same name, hence this->flip.
    connect(flip, &QAbstractButton::toggled, this, [this, toggle](bool on) { this->flip(toggle, on); });
    // Appended in the order of allNotificationToggles, which toggle() relies on to find a switch
    // by index.
    switches_.append(flip);
    auto* title = new PaletteText(titleOf(toggle), {dmSans(15, 500), role(&AppPalette::ink), 0, 1});
    auto* description = new PaletteText(descriptionOf(toggle), {dmSans(13), role(&AppPalette::muted), 1.35, 0});
    QWidget* row = softCircleRow(iconFor(toggle), role(&AppPalette::ink), role(&AppPalette::sunken), 36, title,
                                 description, flip, nullptr);
    // The row's accessible name joins both texts, such as "Done: When a task finishes while you’re
    // away".
    row->setAccessibleName(titleOf(toggle) + QStringLiteral(": ") + descriptionOf(toggle));
    rows.append(row);
  }
  card_ = new RowCard(rows, 28, QMargins(), true, host);
  card_->setObjectName(QStringLiteral("notifications-card"));
  column->addWidget(card_);
  loading_ = new QWidget(host);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->setContentsMargins(0, 32, 0, 0);
  loadingColumn->addWidget(new LoadingView(loading_));
  column->addWidget(loading_);
  // An empty holder that keeps the error's place in the column, since the error view itself is
  // made and dropped by rebuild.
  errorSlot_ = new QWidget(host);
  new QVBoxLayout(errorSlot_);
  errorSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(errorSlot_);
  column->addWidget(verticalGap(16, host));
  column->addWidget(new QuietNote(QStringLiteral("For You sends at most a few a day, and stays quiet overnight."),
                                  Qt::AlignLeft, host));

  // The desktop's stand-in for pulling the list down.
  auto* reload = new QShortcut(QKeySequence::Refresh, this);
  connect(reload, &QShortcut::activated, this, [this] {
    fireAndLog(watcher_.read(notificationPrefsProvider.notifier())->refresh(),
               QStringLiteral("[notifications] refresh"));
  });
  // Comes last because rebuild uses the widgets created above, and its first run also starts the
  // watching.
  watcher_.rebuildNow();
}

ToggleSwitch* NotificationsScreen::toggle(NotificationToggle toggle) const {
  // A toggle missing from the list gives index -1, for which QList::value returns a null pointer.
  return switches_.value(int(allNotificationToggles().indexOf(toggle)));
}

// Runs again whenever a watched state changes, so it sets each visibility and text from scratch
// and does not depend on what the previous run left.
void NotificationsScreen::rebuild() {
  const PushState push = watcher_.watch(pushControllerProvider);
  permission_->setVisible(push.permission != PushPermission::granted);
  permissionGap_->setVisible(push.permission != PushPermission::granted);
  switch (push.permission) {
    case PushPermission::denied:
      permissionTitle_->setText(QStringLiteral("Notifications are off for Vemba"));
      permissionText_->setText(QStringLiteral("Turn them on for Vemba in your computer’s notification settings."));
      break;
    case PushPermission::undecided:
      permissionTitle_->setText(QStringLiteral("Let Vemba tell you"));
      permissionText_->setText(QStringLiteral("When it needs your OK, or finishes something while you’re away."));
      break;
    // Granted shares this branch only to complete the switch: the whole row is hidden then, so its
    // text is not seen.
    case PushPermission::granted:
    case PushPermission::unsupported:
      permissionTitle_->setText(QStringLiteral("Not available here"));
      permissionText_->setText(QStringLiteral(
          "Vemba can’t send notifications to this computer yet. They work in the iPhone and Android apps."));
      break;
  }
  // Only an undecided permission can still be asked for here; a denied one has to be changed in
  // the system's settings, as the text above says.
  turnOn_->setVisible(push.permission == PushPermission::undecided);

  const AsyncValue<NotificationPrefs> prefs = watcher_.watch(notificationPrefsProvider);
  const bool known = prefs.hasValue();
  // Exactly one of the three shows. A known value wins even over an error, an error without a
  // value shows the error view, and neither of them means loading.
  card_->setVisible(known);
  loading_->setVisible(!known && !prefs.hasError());
  errorSlot_->setVisible(!known && prefs.hasError());
  if (error_) {
    // Deferred deletion lets a handler of the old view that is still running finish first. The
    // pointer is cleared at once, so a later run does not delete the view twice.
    error_->deleteLater();
    error_ = nullptr;
  }
  if (!known && prefs.hasError()) {
    // Made anew on each run, so it shows the current error and not an earlier one.
    error_ = new ErrorView(
        prefs.error(),
        [this] {
          fireAndLog(watcher_.read(notificationPrefsProvider.notifier())->refresh(),
                     QStringLiteral("[notifications] retry"));
        },
        errorSlot_);
    errorSlot_->layout()->addWidget(error_);
  }
  // Until the first answer the switches show nothing they could later take back.
  const NotificationPrefs shown = known ? *prefs.value() : NotificationPrefs();
  for (NotificationToggle toggle : allNotificationToggles()) {
    ToggleSwitch* flip = this->toggle(toggle);
    // This also moves a switch back after a refused change, once the notifier has restored its
    // state.
    flip->setOn(shown.value(toggle));
    // Without a known value the switches hold only defaults, and a change made from those would
    // not rest on the account's real settings.
    flip->setEnabled(known);
  }
}

void NotificationsScreen::flip(NotificationToggle toggle, bool value) {
  // The notifier's set shows the change at once and rethrows when the request fails, so its task
  // is handed to runFor together with this screen.
  runFor(this, watcher_.read(notificationPrefsProvider.notifier())->set(toggle, value));
}

}  // namespace vemba
#include "moc_notifications_screen.cpp"
