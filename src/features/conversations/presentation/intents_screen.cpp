/*
 * Shows the same conversations as intents, with a search over them. A value from the provider goes
 * through rebuild and the async view to fill, which stores it in items_; typing changes query_.
 * Both end in applySearch, which derives matches_ from the two and picks one of three pages: the
 * list, the empty state or the no-match text. Rows are filled from matches_, not items_, so an
 * index from the list is a place in the filtered result. The search works on the loaded items and
 * sends no request.
 */
#include "features/conversations/presentation/intents_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/widgets/run_for.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_header.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/target_glyph.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/intent_labels.h"
#include "features/conversations/presentation/conversation_actions.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/widgets/intent_row.h"
#include "features/conversations/presentation/widgets/list_column.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"

namespace vemba {

namespace {

// Shared by the add button in the header and the button of the empty state, so both lead to the
// same place.
const QString kNewIntent = QStringLiteral("/intents/new");

// A soft circle holding the target glyph.
class TargetCircle : public QWidget {
public:
  explicit TargetCircle(QWidget* parent) : QWidget(parent) {
    setFixedSize(56, 56);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // A 24 px glyph centred in the 56 px circle leaves 16 px on each side.
    box->addWidget(new TargetGlyph(24, role(&AppPalette::ink), this), 0, Qt::AlignCenter);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the circle can fill the whole widget; an outline would be partly cut off at
    // the edges.
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::of(this).sunken);
    painter.drawEllipse(QRectF(rect()));
  }
};

// Content that starts a fixed distance below the search, centred across.
QWidget* below(QWidget* child, int top, QWidget* parent) {
  // The returned host is what goes into the page stack, so callers compare the current page with
  // the host and not with the child.
  auto* host = new QWidget(parent);
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(20, top, 20, 0);
  column->setSpacing(0);
  column->addWidget(child);
  // Takes up the height that is left, which holds the child at the top instead of spreading it
  // down the page.
  column->addStretch(1);
  return host;
}

}  // namespace

EmptyIntents::EmptyIntents(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("intents-empty"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new TargetCircle(this), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  column->addWidget(new PaletteText(QStringLiteral("No intents yet"),
                                    {dmSans(16, 500), role(&AppPalette::ink), 1.3, 1, Qt::AlignHCenter}, this));
  column->addSpacing(6);
  column->addWidget(new PaletteText(QStringLiteral("Tell Vemba what you want to make happen, and it shows up here."),
                                    {dmSans(13), role(&AppPalette::muted), 1.5, 0, Qt::AlignHCenter}, this));
  column->addSpacing(20);
  PillOptions options;
  options.leading = new TargetGlyph(17, role(&AppPalette::onPrimary));
  options.expand = false;
  // Only reports the wish as a signal. The widget knows no router; the screen that owns it decides
  // where to go.
  auto* start = new InkPill(
      QStringLiteral("New Intent"), [this] { emit newIntentRequested(); }, options, this);
  start->setObjectName(QStringLiteral("intents-empty-new"));
  column->addWidget(start, 0, Qt::AlignHCenter);
}

IntentsScreen::IntentsScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("intents-screen"));
  setAttribute(Qt::WA_TranslucentBackground);
  const QMargins pad = screenListPadding(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, pad.top(), 0, 0);
  column->setSpacing(0);

  // The header is given a single trailing widget, so the two buttons share this holder.
  auto* actions = new QWidget(this);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(8);
  refresh_ = new RoundIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                 {role(&AppPalette::card), role(&AppPalette::ink), true}, 36, 20, actions);
  refresh_->setObjectName(QStringLiteral("intents-refresh"));
  connect(refresh_, &QAbstractButton::clicked, this, [this] { refreshNow(); });
  auto* add = new RoundIconButton(QStringLiteral("add"), QStringLiteral("New intent"),
                                  {role(&AppPalette::primary), role(&AppPalette::onPrimary)}, 36, 20, actions);
  add->setObjectName(QStringLiteral("intents-new"));
  connect(add, &QAbstractButton::clicked, this, [this] { goTo(kNewIntent); });
  actionRow->addWidget(refresh_);
  actionRow->addWidget(add);

  auto* head = new QWidget(this);
  auto* headColumn = new QVBoxLayout(head);
  headColumn->setContentsMargins(pad.left(), 0, pad.right(), 0);
  headColumn->setSpacing(0);
  PageHeaderOptions options;
  options.trailing = actions;
  headColumn->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Intents"), options, head));
  headColumn->addSpacing(16);
  headColumn->addWidget(new PaletteText(QStringLiteral("What Vemba is helping make happen."),
                                        {dmSans(14), role(&AppPalette::muted), 1.4, 0}, head));
  headColumn->addSpacing(20);
  // The text is kept as typed and the filter runs again for each text the pill reports. As query_
  // outlives a refresh, a newly loaded list is filtered by the same search.
  search_ = new SearchPill(
      QStringLiteral("Search intents"),
      [this](const QString& text) {
        query_ = text;
        applySearch();
      },
      QStringLiteral("intents-search"), false, head);
  headColumn->addWidget(search_);
  column->addWidget(head);
  column->addSpacing(8);

  auto* content = new QWidget(this);
  body_ = new QStackedLayout(content);
  list_ = new VirtualList(content);
  list_->setObjectName(QStringLiteral("intents-list"));
  setAccessibleRole(list_, QAccessible::List, QStringLiteral("Intents"));
  list_->setSpacing(2);
  list_->setEstimatedRowHeight(96);
  // Makes a blank row, then fills it by index. The handlers read the row's conversation at the
  // time of the tap, as fillRow may have changed it since the row was made.
  list_->setRows(
      [this](int, QWidget* parent) {
        auto* row = new IntentRow(parent);
        row->setOnTap([this, row] { open(row->conversation().id); });
        row->setOnMenu(
            [this, row](QPoint at) { runFor(this, showConversationActions(this, row->conversation(), {}, at)); });
        return row;
      },
      [this](QWidget* row, int index) { fillRow(row, index); });
  auto* empty = new EmptyIntents(content);
  connect(empty, &EmptyIntents::newIntentRequested, this, [this] { goTo(kNewIntent); });
  // empty_ is the host around the empty state, which is why the signal is connected on the inner
  // widget first. The no-match page is built the same way, with noMatchText_ kept apart so that
  // its text can change.
  empty_ = below(empty, 32, content);
  noMatchText_ = new PaletteText(QString(), {dmSans(14), role(&AppPalette::muted), 1.4, 0, Qt::AlignHCenter}, content);
  noMatchText_->setObjectName(QStringLiteral("intents-no-match"));
  noMatch_ = below(noMatchText_, 32, content);
  listPage_ = listColumn(list_, pad, content);
  // The first page added to a stacked layout becomes the current one, so the list is in front
  // until applySearch chooses.
  body_->addWidget(listPage_);
  body_->addWidget(empty_);
  body_->addWidget(noMatch_);

  // The view is created after the pages because its first function ends up in applySearch, which
  // uses them.
  view_ = new AsyncView<QList<Conversation>>(
      content, [this](const QList<Conversation>& items) { fill(items); }, [this] { refreshNow(); }, this);
  column->addWidget(view_, 1);

  // QKeySequence::Refresh follows the platform, so the key is not F5 everywhere. The window
  // context makes it work while the search field has the focus.
  auto* f5 = new QShortcut(QKeySequence::Refresh, this);
  f5->setContext(Qt::WindowShortcut);
  connect(f5, &QShortcut::activated, this, [this] { refreshNow(); });
  // Delivers the first value, so it has to follow the creation of the widgets that rebuild and
  // fill use.
  watcher_.rebuildNow();
}

AsyncShown IntentsScreen::shown() const { return view_->shown(); }

bool IntentsScreen::showsEmpty() const {
  // Both tests are needed: the stack remembers its page while the view shows loading or an error.
  return view_->shown() == AsyncShown::content && body_->currentWidget() == empty_;
}

std::optional<QString> IntentsScreen::noMatchText() const {
  // The label keeps its last text after the search has changed, so the text counts only while its
  // page is really shown.
  if (view_->shown() != AsyncShown::content || body_->currentWidget() != noMatch_) return std::nullopt;
  return noMatchText_->text();
}

void IntentsScreen::rebuild() { view_->setValue(watcher_.watch(conversationsProvider)); }

void IntentsScreen::fill(const QList<Conversation>& items) {
  items_ = items;
  applySearch();
}

void IntentsScreen::applySearch() {
  // Starts again from items_ each time, so a shorter query brings back the rows that a longer one
  // had filtered out.
  matches_.clear();
  QStringList keys;
  for (const Conversation& c : items_) {
    if (!matchesIntentSearch(c, query_)) continue;
    matches_.append(c);
    keys.append(c.id);
  }
  // The order matters, because no items also means no matches. With 0 items the empty state shows,
  // whatever the query; with 5 items and 0 matches the no-match text; with 5 items and 2 matches
  // the list.
  if (items_.isEmpty()) {
    body_->setCurrentWidget(empty_);
  } else if (matches_.isEmpty()) {
    // Trimmed for display only, while the filter above gets the text as typed. Typing "  trip "
    // without a match shows: No intents match "trip".
    noMatchText_->setText(QStringLiteral("No intents match \"") + query_.trimmed() + QStringLiteral("\"."));
    body_->setCurrentWidget(noMatch_);
  } else {
    body_->setCurrentWidget(listPage_);
  }
  // Called after matches_ is complete, since fillRow reads from it by index. It also runs with no
  // keys, so the hidden list does not keep rows from an earlier search.
  list_->setKeys(keys);
}

void IntentsScreen::fillRow(QWidget* row, int index) const {
  // The bound is the filtered list: with 5 items and 2 matches, index 2 is already outside.
  if (index < 0 || index >= matches_.size()) return;
  // The cast holds because the row factory given to the list makes nothing but IntentRow.
  static_cast<IntentRow*>(row)->setConversation(matches_.at(index));
}

void IntentsScreen::open(const QString& id) { goTo(AppRoutes::intent(id)); }

void IntentsScreen::goTo(const QString& location) {
  // Navigation from this screen passes through here, so this one check covers a router that is
  // missing or already destroyed.
  if (router_) router_->go(location);
}

void IntentsScreen::refreshNow() {
  // A request made while one is running is dropped, not queued, whether it comes from the button,
  // the shortcut or the view.
  if (refreshing_) return;
  refreshing_ = true;
  refresh_->setEnabled(false);
  auto done = [this] {
    refreshing_ = false;
    refresh_->setEnabled(true);
  };
  // The refreshed list is not handled here; it arrives through the watcher. This call just waits
  // for the end, good or bad, to let the next refresh in.
  runFor(this, watcher_.read(conversationsProvider.notifier())->refresh(), done,
         [done](std::exception_ptr) { done(); });
}

}  // namespace vemba
#include "moc_intents_screen.cpp"
