/*
 * Shows the conversations as tiles and lets the user open, rename, delete or refresh them. Data
 * comes in one way: the watcher calls rebuild, which passes the provider's value to the async
 * view, and the view calls fill with a loaded list. fill keeps a copy in items_, picks the list or
 * the empty page, and gives the ids to the virtual list, which gets its tiles filled by index
 * through fillRow. Changes go out through the notifier and return along the same path, so the
 * screen does not edit items_ itself.
 */
#include "features/conversations/presentation/conversations_screen.h"

#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/widgets/run_for.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/page_header.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/conversation_actions.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/widgets/conversation_tile.h"
#include "features/conversations/presentation/widgets/list_column.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"

namespace vemba {

ConversationsScreen::ConversationsScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), router_(router), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("conversations-screen"));
  setAttribute(Qt::WA_TranslucentBackground);
  const QMargins pad = screenListPadding(this);
  auto* column = new QVBoxLayout(this);
  // Just the top padding is applied here. The sides go to the head below and to listColumn, which
  // lays out the list.
  column->setContentsMargins(0, pad.top(), 0, 0);
  column->setSpacing(0);

  refresh_ = new RoundIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh"),
                                 {role(&AppPalette::card), role(&AppPalette::ink), true}, 36, 20, this);
  refresh_->setObjectName(QStringLiteral("conversations-refresh"));
  connect(refresh_, &QAbstractButton::clicked, this, [this] { refreshNow(); });

  auto* head = new QWidget(this);
  auto* headColumn = new QVBoxLayout(head);
  headColumn->setContentsMargins(pad.left(), 0, pad.right(), 0);
  headColumn->setSpacing(0);
  PageHeaderOptions options;
  options.titleSize = 18;
  options.trailing = refresh_;
  headColumn->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Conversations"), options, head));
  headColumn->addSpacing(16);
  headColumn->addWidget(new PaletteText(QStringLiteral("Everything I've done for you, kept as threads."),
                                        {dmSans(14), role(&AppPalette::muted), 1.4, 0}, head));
  column->addWidget(head);
  column->addSpacing(28);

  auto* content = new QWidget(this);
  body_ = new QStackedLayout(content);
  list_ = new VirtualList(content);
  list_->setObjectName(QStringLiteral("conversations-list"));
  setAccessibleRole(list_, QAccessible::List, QStringLiteral("Conversations"));
  list_->setSpacing(12);
  list_->setEstimatedRowHeight(104);
  // The first function makes a blank tile and the second fills it. The handlers ask the tile for
  // its conversation when they run, because fillRow can give the same tile another one later.
  list_->setRows(
      [this](int, QWidget* parent) {
        auto* tile = new ConversationTile(parent);
        tile->setOnTap([this, tile] { open(tile->conversation().id); });
        // No callback is needed after a delete: the notifier removes the conversation from its
        // list, and the watcher brings the shorter list here.
        tile->setOnMenu(
            [this, tile](QPoint at) { runFor(this, showConversationActions(this, tile->conversation(), {}, at)); });
        return tile;
      },
      [this](QWidget* row, int index) { fillRow(row, index); });
  empty_ = new EmptyView(QStringLiteral("No chats yet"),
                         QStringLiteral("Ask Vemba something on Home and your chats will show up here."),
                         VembaPose::sleeping, content);
  empty_->setObjectName(QStringLiteral("conversations-empty"));
  listPage_ = listColumn(list_, pad, content);
  body_->addWidget(listPage_);
  body_->addWidget(empty_);

  view_ = new AsyncView<QList<Conversation>>(
      content, [this](const QList<Conversation>& items) { fill(items); }, [this] { refreshNow(); }, this);
  column->addWidget(view_, 1);

  auto* f5 = new QShortcut(QKeySequence::Refresh, this);
  f5->setContext(Qt::WindowShortcut);
  connect(f5, &QShortcut::activated, this, [this] { refreshNow(); });
  // Must stay last. rebuild uses view_, and fill uses the pages and the list, so they have to
  // exist before the first value arrives.
  watcher_.rebuildNow();
}

AsyncShown ConversationsScreen::shown() const { return view_->shown(); }

bool ConversationsScreen::showsEmpty() const {
  // The stack keeps its last page while the view shows something else, so the page alone would not
  // tell what the user sees.
  return view_->shown() == AsyncShown::content && body_->currentWidget() == empty_;
}

void ConversationsScreen::rebuild() { view_->setValue(watcher_.watch(conversationsProvider)); }

void ConversationsScreen::fill(const QList<Conversation>& items) {
  // Set before the keys are handed over, since fillRow looks up rows by index in items_. The keys
  // are in the same order for that reason.
  items_ = items;
  body_->setCurrentWidget(items_.isEmpty() ? empty_ : listPage_);
  QStringList keys;
  keys.reserve(items_.size());
  for (const Conversation& c : items_) keys.append(c.id);
  list_->setKeys(keys);
  // The entrance plays once per screen. An empty list does not use it up, so the first chats to
  // arrive later still get it.
  if (!entered_ && !items_.isEmpty()) {
    entered_ = true;
    // A list known before the screen shows has its tiles once the router has shown it.
    if (list_->isVisible())
      enterTiles();
    else
      QTimer::singleShot(0, this, [this] { enterTiles(); });
  }
}

void ConversationsScreen::enterTiles() {
  // The tiles on screen when the list first shows come in one after another.
  for (int i = 0; i < items_.size(); ++i) {
    QWidget* row = list_->rowWidget(items_.at(i).id);
    // Stops at the first conversation without a tile. With 30 conversations and tiles for the
    // first 6, enter gets 0 to 5 and the loop ends at 6. The index sets each tile's place in the
    // sequence.
    if (!row) break;
    static_cast<ConversationTile*>(row)->enter(i);
  }
}

void ConversationsScreen::fillRow(QWidget* row, int index) const {
  // An index outside the current list leaves the row as it is.
  if (index < 0 || index >= items_.size()) return;
  static_cast<ConversationTile*>(row)->setConversation(items_.at(index));
}

void ConversationsScreen::open(const QString& id) {
  // router_ is a QPointer, so it is null once the router has been destroyed.
  if (router_) router_->go(AppRoutes::thread(id));
}

void ConversationsScreen::refreshNow() {
  // Disabling the button does not stop the shortcut or the view's own callback, so the flag covers
  // those.
  if (refreshing_) return;
  refreshing_ = true;
  refresh_->setEnabled(false);
  // Passed for both success and failure below. If one were left out, refreshing_ would stay true
  // after it and block later refreshes.
  auto done = [this] {
    refreshing_ = false;
    refresh_->setEnabled(true);
  };
  runFor(this, watcher_.read(conversationsProvider.notifier())->refresh(), done,
         [done](std::exception_ptr) { done(); });
}

}  // namespace vemba
#include "moc_conversations_screen.cpp"
