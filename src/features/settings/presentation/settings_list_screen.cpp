/*
 * Lays out a settings list page and switches its body between loading, failed, empty and items.
 * The constructor builds all four areas once, and show() then makes just one visible. The error
 * view is built anew on each failure, the empty view only when its texts change. Screens can call
 * refreshEmpty() to have those texts read again.
 */
#include "features/settings/presentation/settings_list_screen.h"

#include <QVBoxLayout>

#include <algorithm>

#include "core/navigation/page_refresh.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/screen_header.h"
#include "features/auth/presentation/widgets/page_scroll.h"

namespace vemba {

SettingsListFrame::Texts SettingsListFrame::Texts::fixed(QString title, QString subtitle, VembaPose pose,
                                                         QString emptyTitle, QString emptyMessage) {
  Texts texts{std::move(title), std::move(subtitle), pose, {}};
  // Ignores the watcher and returns the same texts each time, so refreshEmpty() keeps the view it
  // has already built.
  texts.empty = [empty = EmptyTexts{std::move(emptyTitle), std::move(emptyMessage)}](Watcher&) { return empty; };
  return texts;
}

// Grows by 50 per row and stops at the thirteenth: index 0 gives 320, index 3 gives 470, index 12
// and beyond 920. A negative index counts as 0.
Duration settingsEntrance(int index) { return Duration(320 + 50 * std::clamp(index, 0, 12)); }

SettingsListFrame::SettingsListFrame(Container& container, Texts texts, QWidget* action, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), texts_(std::move(texts)) {
  QVBoxLayout* column = scrollingColumn(this, screenListPadding(this));
  QWidget* host = column->parentWidget();
  column->setSpacing(0);
  column->addWidget(new ScreenHeader(texts_.title, texts_.subtitle, host));
  // The action is optional, and its gap is added only with it. Reparenting puts it inside the
  // page, which is what lets a screen find it with findChild().
  if (action) {
    column->addWidget(verticalGap(20, host));
    action->setParent(host);
    column->addWidget(action);
  }
  column->addWidget(verticalGap(24, host));

  loading_ = new QWidget(host);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->setContentsMargins(0, 32, 0, 0);
  loadingColumn->addWidget(new LoadingView(loading_));
  column->addWidget(loading_);

  failed_ = new QWidget(host);
  (new QVBoxLayout(failed_))->setContentsMargins(0, 16, 0, 0);
  failed_->hide();
  column->addWidget(failed_);

  empty_ = new QWidget(host);
  (new QVBoxLayout(empty_))->setContentsMargins(0, 8, 0, 0);
  empty_->hide();
  column->addWidget(empty_);

  items_ = new QWidget(host);
  items_->setObjectName(QStringLiteral("settings-items"));
  itemsColumn_ = new QVBoxLayout(items_);
  itemsColumn_->setContentsMargins(0, 0, 0, 0);
  itemsColumn_->setSpacing(10);
  items_->hide();
  column->addWidget(items_);
  column->addStretch(1);
}

void SettingsListFrame::addItemsView(QWidget* view) { itemsColumn_->addWidget(view); }

// Kept as well as registered, because the error view is handed the same function. Set it before a
// failure is shown, as the view gets the value refresh_ has at that moment.
void SettingsListFrame::setRefresh(std::function<void()> refresh) {
  refresh_ = std::move(refresh);
  PageRefresh::set(this, refresh_);
}

void SettingsListFrame::show(Phase phase, std::exception_ptr error) {
  const bool rebuildError = phase == Phase::failed;
  // Must be stored before refreshEmpty() is called below, which returns at once in any other
  // phase.
  phase_ = phase;
  loading_->setVisible(phase == Phase::loading);
  failed_->setVisible(phase == Phase::failed);
  empty_->setVisible(phase == Phase::empty);
  items_->setVisible(phase == Phase::items);
  if (rebuildError) {
    // Clears the earlier error view first, so repeated failures do not stack up.
    emptyLayout(failed_->layout());
    failed_->layout()->addWidget(new ErrorView(error, refresh_, failed_));
  }
  if (phase == Phase::empty) refreshEmpty();
}

void SettingsListFrame::refreshEmpty() {
  if (phase_ != Phase::empty) return;
  const EmptyTexts texts = texts_.empty ? texts_.empty(watcher_) : EmptyTexts();
  // Unchanged texts keep the present view. shownEmpty_ survives a change of phase, so a list that
  // fills and empties again shows the same view without a rebuild.
  if (shownEmpty_ && shownEmpty_->title == texts.title && shownEmpty_->message == texts.message) return;
  shownEmpty_ = texts;
  emptyLayout(empty_->layout());
  auto* view = new EmptyView(texts.title, texts.message, texts_.pose, empty_);
  view->setObjectName(QStringLiteral("settings-empty"));
  empty_->layout()->addWidget(view);
}

}  // namespace vemba
#include "moc_settings_list_screen.cpp"
