/*
 * Shows the sheet for a connected browser app and reports how it ended. Both pills close the
 * surrounding ModalRoute with a ManageChoice as an int, which showBrowserAppManage turns back into
 * the enum for its caller. Reconnect closes at once, while Disconnect first deletes the saved
 * session and closes only when that succeeds. The busy_ flag is shared by build and disconnect,
 * and the content is built anew after each change to it.
 */
#include "features/signin/presentation/browser_app_manage.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/ui/modal_route.h"
#include "core/widgets/run_for.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/status_dot.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/signin/presentation/sign_in_parts.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

namespace {

QWidget* fact(const QString& label, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  // The row carries label and value as one accessible name, such as "Connection: Vemba's browser".
  row->setAccessibleName(label + QStringLiteral(": ") + value);
  auto* across = new QHBoxLayout(row);
  across->setContentsMargins(16, 13, 16, 13);
  across->addWidget(new PaletteText(label, {dmSans(14), role(&AppPalette::muted)}, row));
  across->addStretch();
  across->addWidget(new PaletteText(value, {dmSans(14, 500), role(&AppPalette::ink), 0, 1, Qt::AlignRight}, row), 1);
  return row;
}

}  // namespace

BrowserAppManageSheet::BrowserAppManageSheet(Container& container, BrowserApp app, SavedSession session,
                                             QWidget* parent)
    : QWidget(parent), container_(container), app_(std::move(app)), session_(std::move(session)) {
  setObjectName(QStringLiteral("browser-app-manage"));
  setAccessibleName(app_.name);
  build();
}

// The day is taken after the change to local time: 20:00 UTC on Jun 10 reads as Jun 11 at
// UTC+5:30. The names stay English whatever the system language.
QString BrowserAppManageSheet::signedInLabel(const QDateTime& savedAt) {
  return QLocale(QLocale::English).toString(savedAt.toLocalTime(), QStringLiteral("ddd, MMM d"));
}

void BrowserAppManageSheet::build() {
  // A widget holds one layout at a time, so a rebuild must delete the old one before the new
  // column is set. clearColumn goes first because deleting a layout does not delete the widgets it
  // arranged.
  if (QLayout* old = layout()) {
    clearColumn(old);
    delete old;
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* head = new QWidget(this);
  auto* across = new QHBoxLayout(head);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(12);
  across->addWidget(new BrowserAppBadge(app_, 48, head));
  auto* names = new QVBoxLayout();
  names->setSpacing(4);
  names->addWidget(new PaletteText(app_.name, {dmSans(18, 600), role(&AppPalette::ink)}, head));
  auto* status = new QHBoxLayout();
  status->setSpacing(6);
  status->addWidget(new StatusDot(true, 6, role(&AppPalette::success), head));
  status->addWidget(new PaletteText(QStringLiteral("Connected"), {dmSans(13), role(&AppPalette::muted)}, head));
  status->addStretch();
  names->addLayout(status);
  across->addLayout(names, 1);
  column->addWidget(head);
  column->addWidget(new RowCard({fact(QStringLiteral("Connection"), QStringLiteral("Vemba's browser"), this),
                                 fact(QStringLiteral("Site"), session_.site, this),
                                 fact(QStringLiteral("Signed in"), signedInLabel(session_.savedAt), this)},
                                28, QMargins(), true, this));
  column->addWidget(signInPill(true, QStringLiteral("Reconnect"),
                               busy_ ? std::function<void()>() : [this] {
                                 if (ModalRoute* route = ModalRoute::of(this)) route->close(int(ManageChoice::reconnect));
                               },
                               QStringLiteral("browser-app-reconnect"), this));
  column->addWidget(signInPill(false, QStringLiteral("Disconnect"),
                               busy_ ? std::function<void()>() : [this] { disconnect(); },
                               QStringLiteral("browser-app-disconnect"), this));
  column->addWidget(new PaletteText(QStringLiteral("Disconnecting removes Vemba's saved sign-in. It doesn't sign you out of ") +
                                        app_.name + QStringLiteral(" itself."),
                                    {dmSans(13), role(&AppPalette::muted), 1.4, 0}, this));
}

// This name hides QObject::disconnect within the class; a signal disconnect here would need the
// QObject prefix.
void BrowserAppManageSheet::disconnect() {
  if (busy_) return;
  // Set before build, which chooses the pills' actions from it.
  busy_ = true;
  build();
  auto sessions = container_.read(savedSessionsProvider.notifier());
  runFor(
      this, sessions->delete_(session_.id),
      [this] {
        // The route is looked up when the deletion has finished, and nothing is closed if the
        // sheet is no longer in one.
        if (ModalRoute* route = ModalRoute::of(this)) route->close(int(ManageChoice::disconnected));
      },
      [this](std::exception_ptr) {
        // After a failure the sheet stays open, and the rebuild gives the pills their actions back
        // for another try.
        busy_ = false;
        build();
        VembaToast::error(this, QStringLiteral("Couldn't disconnect ") + app_.name + QStringLiteral(". Try again."));
      });
}

QCoro::Task<std::optional<ManageChoice>> showBrowserAppManage(const QWidget* context, Container& container,
                                                              BrowserApp app, SavedSession session) {
  // The lambda takes a pointer so that the container itself is not copied; the container must
  // outlive the sheet. The app and the session are copied into the lambda.
  Container* held = &container;
  auto content = [held, app, session] { return static_cast<QWidget*>(new BrowserAppManageSheet(*held, app, session)); };
  QCoro::Task<std::optional<QVariant>> shown = showVembaSheet(context, content);
  const std::optional<QVariant> result = co_await std::move(shown);
  // A sheet closed without a value counts as dismissed. This test must come before toInt, which
  // would give 0 for an invalid value and so pass for a real choice.
  if (!result || !result->isValid()) co_return std::nullopt;
  co_return static_cast<ManageChoice>(result->toInt());
}

}  // namespace vemba
#include "moc_browser_app_manage.cpp"
