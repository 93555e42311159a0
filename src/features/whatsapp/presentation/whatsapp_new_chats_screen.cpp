/*
 * Shows the chats found new on WhatsApp, lets the user tick them and sends or dismisses the
 * choice. rebuild() watches the link and the new chats and picks one of four states: error,
 * loading, finding or content. The first three get a plain frame from showFrame(); content is
 * built by buildContent() on entry and brought up to date by refreshContent(). Taps change chosen_
 * or letGo_, and plan() then works out again what fits under the caps and what has to go. add()
 * and notNow() set busy_ while their request runs, which takes the handlers off the rows and
 * buttons.
 */
#include "features/whatsapp/presentation/whatsapp_new_chats_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/error_view.h"
#include "core/widgets/go_back.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/whatsapp/data/followed_chats.h"
#include "features/whatsapp/data/wa_chat_cache.h"
#include "features/whatsapp/data/whatsapp_link_api.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"
#include "features/whatsapp/presentation/widgets/wa_chat_row.h"

namespace vemba {

namespace {

// Exactly 1 takes the singular, so 0 reads "0 new chats" and 3 reads "3 new chats".
QString newTitle(int count) {
  return QString::number(count) + QStringLiteral(" new ") + (count == 1 ? QStringLiteral("chat") : QStringLiteral("chats"));
}

// The counts come from the plan and so move with the ticks, while the caps come from the link:
// with 3 contacts under a cap of 10 and 1 group under a cap of 5 it reads "Contacts 3 of 10 ·
// Groups 1 of 5".
QString newCountLine(const NewChatsPlan& plan, const WaCaps& caps) {
  return QStringLiteral("Contacts ") + QString::number(plan.countIn(WaTab::contacts)) + QStringLiteral(" of ") +
         QString::number(caps.contacts) + QStringLiteral(" · Groups ") + QString::number(plan.countIn(WaTab::groups)) +
         QStringLiteral(" of ") + QString::number(caps.groups);
}

}  // namespace

WhatsAppNewChatsScreen::WhatsAppNewChatsScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), router_(router) {
  setObjectName(QStringLiteral("whatsapp-new-chats-screen"));
  // The layout has to exist before rebuildNow() below, because both page builders add their page
  // through layout().
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  watcher_.rebuildNow();
}

// Computed afresh on each call from the current members, with nothing cached. A handler therefore
// changes chosen_ or letGo_ first and calls refreshContent() afterwards.
NewChatsPlan WhatsAppNewChatsScreen::plan() const { return planNewChats(caps_, newChats_, followed_, letGo_, chosen_); }

void WhatsAppNewChatsScreen::rebuild() {
  const AsyncValue<WhatsAppLink> link = watcher_.watch(whatsAppLinkProvider);
  const AsyncValue<QList<WaChat>> fresh = watcher_.watch(waNewChatsProvider);
  QString key;
  std::exception_ptr error;
  // An error counts here when there is no value to show with it; a provider that failed but still
  // has a value goes on to the content. Errors are tested before loading, so one failed source
  // shows at once even if the other is still pending.
  if (!link.hasValue() && link.hasError()) {
    key = QStringLiteral("error");
    error = link.error();
  } else if (!fresh.hasValue() && fresh.hasError()) {
    key = QStringLiteral("error");
    error = fresh.error();
  } else if (!link.hasValue() || !fresh.hasValue()) {
    key = QStringLiteral("loading");
  } else {
    const WhatsAppLink& l = *link.value();
    // Kept as members because plan() also runs from taps, outside a rebuild.
    caps_ = WaCaps{l.maxContacts, l.maxGroups};
    newChats_ = *fresh.value();
    // The followed chats come from the first source that has them: the link's own list, an empty
    // list when the link counts none, or the result of an earlier walk. A failed walk shows its
    // error, and because findError_ is tested before the last branch, a rebuild does not start the
    // walk again.
    if (l.picked) {
      followed_ = *l.picked;
      key = QStringLiteral("content");
    } else if (l.selectedChats == 0) {
      followed_.clear();
      key = QStringLiteral("content");
    } else if (found_) {
      followed_ = *found_;
      key = QStringLiteral("content");
    } else if (findError_) {
      key = QStringLiteral("error");
      error = findError_;
    } else {
      // The link leaves the followed chats out: sending without them would unfollow every one.
      key = QStringLiteral("finding");
      findFollowed(l);
    }
  }
  if (key == u"content") {
    // Ticks the new chats once, on the first content. Without filled_ a later rebuild would tick
    // again what the user had unticked.
    if (!filled_) {
      filled_ = true;
      for (const WaChat& chat : newChats_) chosen_.insert(chat.chatKey);
    }
    // Building once per entry into the content keeps the scroll position and the row widgets
    // through later rebuilds, which go straight to refreshContent().
    if (shownKey_ != key) {
      shownKey_ = key;
      buildContent();
    }
    refreshContent();
    return;
  }
  // The same frame is left standing, so repeated rebuilds while loading or finding do not replace
  // the page.
  if (key == shownKey_) return;
  shownKey_ = key;
  showFrame(key, error);
}

// Walks the chat list to collect the followed chats when the link gives just their number. The
// outcome lands in found_ or findError_, and the scheduled rebuild then picks the matching branch.
void WhatsAppNewChatsScreen::findFollowed(const WhatsAppLink& link) {
  // rebuild() calls this whenever it runs in the finding state, so the flag keeps a second walk
  // from starting beside the first.
  if (finding_) return;
  finding_ = true;
  auto api = watcher_.read(whatsAppLinkApiProvider);
  auto cache = watcher_.read(waChatCacheProvider);
  // Shared between the page callback and the coroutine below, so the list does not depend on this
  // screen still being there.
  auto found = std::make_shared<QList<WaChat>>();
  auto collect = [found](const WaChatPage& page) {
    for (const WaChat& chat : page.items) {
      if (!chat.selected) continue;
      // A chat met again on a later page is kept once, at its first place.
      const bool known = std::any_of(found->begin(), found->end(), [&chat](const WaChat& c) { return c.chatKey == chat.chatKey; });
      if (!known) found->append(chat);
    }
  };
  QCoro::Task<bool> walking = FollowedChats::walk(api, cache, link.selectedChats, collect, lifetime_.guard());
  QPointer<WhatsAppNewChatsScreen> self(this);
  // The lambda captures nothing and takes its state as parameters: those are copied or moved into
  // the coroutine frame, while captures would die with the lambda object when findFollowed()
  // returns.
  auto finish = [](QPointer<WhatsAppNewChatsScreen> self, QCoro::Task<bool> walking,
                   std::shared_ptr<QList<WaChat>> found) -> QCoro::Task<> {
    std::exception_ptr failure;
    bool through = false;
    try {
      through = co_await std::move(walking);
    } catch (...) {
      failure = std::current_exception();
    }
    // A walk that returned false without throwing stores nothing, so a partial list is not taken
    // for the full set of followed chats that the plan builds on.
    if (!self || (!through && !failure)) co_return;
    self->finding_ = false;
    if (failure)
      self->findError_ = failure;
    else
      self->found_ = *found;
    self->watcher_.scheduleRebuild();
  };
  QCoro::Task<> finishing = finish(self, std::move(walking), found);
  fireAndLog(std::move(finishing), QStringLiteral("[whatsapp] followed chats"));
}

// Replaces the page with a centred error or loading view. The pointers into the old content are
// cleared first, since its widgets go away with the page; a null count_ is also how
// refreshContent() knows there is no content to update.
void WhatsAppNewChatsScreen::showFrame(const QString& key, std::exception_ptr error) {
  title_ = nullptr;
  count_ = nullptr;
  newRows_ = nullptr;
  room_ = nullptr;
  roomKeys_.clear();
  roomRows_.clear();
  later_ = add_ = nullptr;
  if (page_) {
    // Hidden at once because deleteLater() keeps the old page alive until the event loop runs, and
    // it would otherwise share the layout visibly with the new one.
    page_->hide();
    page_->deleteLater();
  }
  page_ = new QWidget(this);
  layout()->addWidget(page_);
  QVBoxLayout* column = scrollingColumn(page_, pagePadding(this));
  QWidget* host = column->parentWidget();
  // The finding state also ends in the loading view below, but it gets the back button, as the
  // walk through the chat list can take several pages.
  if (key != u"loading") {
    auto* backCircle = new BackCircle([this] { goBack(this, QStringLiteral("/")); }, 36, host);
    backCircle->setObjectName(QStringLiteral("wa-back"));
  backCircle->setAccessibleName(QStringLiteral("Back"));
    column->addWidget(backCircle, 0, Qt::AlignLeft);
  }
  column->addStretch(1);
  if (key == u"error")
    column->addWidget(new ErrorView(error, {}, host));
  else
    column->addWidget(new LoadingView(host));
  column->addStretch(1);
  page_->show();
}

// Builds the scrolling part and, outside it, the foot with the two buttons, so these stay in view
// however long the list is. The count, the room list and the button handlers are left empty here;
// the refreshContent() that follows in rebuild() fills them.
void WhatsAppNewChatsScreen::buildContent() {
  newRows_ = nullptr;
  roomKeys_.clear();
  roomRows_.clear();
  if (page_) {
    page_->hide();
    page_->deleteLater();
  }
  page_ = new QWidget(this);
  layout()->addWidget(page_);
  auto* whole = new QVBoxLayout(page_);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->setSpacing(0);
  auto* scrolled = new QWidget(page_);
  QVBoxLayout* column = scrollingColumn(scrolled, pagePadding(this, 8));
  QWidget* host = column->parentWidget();
  auto* backCircle = new BackCircle([this] { goBack(this, QStringLiteral("/")); }, 36, host);
  backCircle->setObjectName(QStringLiteral("wa-back"));
  backCircle->setAccessibleName(QStringLiteral("Back"));
  column->addWidget(backCircle, 0, Qt::AlignLeft);
  column->addWidget(verticalGap(22, host));
  title_ = new StyledText(newTitle(int(newChats_.size())), pageTitleStyle(this, 28), &AppPalette::ink, host);
  title_->setHeading();
  title_->setAccessibleName(title_->text());
  column->addWidget(title_);
  column->addWidget(verticalGap(8, host));
  column->addWidget(new QuietNote(QStringLiteral("Add the ones Vemba should read, and it catches you up on them so you can reply."),
                                  Qt::AlignLeft, host));
  column->addWidget(verticalGap(12, host));
  count_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::muted), 1.4, 0}, host);
  count_->setObjectName(QStringLiteral("wa-new-count"));
  column->addWidget(count_);
  column->addWidget(verticalGap(16, host));
  // Only the rows near the viewport are widgets: thousands of new chats scroll as a few dozen. A chat
  // is listed once, at its first place.
  shownChats_.clear();
  // Grows in step with shownChats_, so index i means the same chat in both. New chats A, B, A give
  // the rows A and B.
  QStringList keys;
  QSet<QString> seen;
  for (const WaChat& chat : newChats_) {
    if (seen.contains(chat.chatKey)) continue;
    seen.insert(chat.chatKey);
    shownChats_.append(chat);
    keys.append(chat.chatKey);
  }
  Container* container = &watcher_.container();
  newRows_ = new VirtualColumn(host);
  newRows_->setObjectName(QStringLiteral("wa-new-rows"));
  newRows_->setSpacing(10);
  newRows_->setEstimatedRowHeight(64);
  newRows_->setPooling(false);
  // Both callbacks look the chat up by index when they run, which may be long after this method,
  // so shownChats_ has to keep its order for as long as these rows are in use. The cast in the
  // second one holds because the first creates nothing but WaChatRow.
  newRows_->setRows(
      [this, container](int i, QWidget* parent) -> QWidget* {
        const WaChat& chat = shownChats_.at(i);
        auto* row = new WaChatRow(*container, chat, false, {}, 0, parent);
        fillNewRow(row, chat);
        return row;
      },
      [this](QWidget* row, int i) { fillNewRow(static_cast<WaChatRow*>(row), shownChats_.at(i)); });
  newRows_->setKeys(keys);
  column->addWidget(newRows_);
  column->addWidget(verticalGap(10, host));
  room_ = new QWidget(host);
  // refreshContent() casts this layout back to QVBoxLayout, so its type must not change here
  // alone.
  auto* roomColumn = new QVBoxLayout(room_);
  roomColumn->setContentsMargins(0, 12, 0, 0);
  roomColumn->setSpacing(0);
  column->addWidget(room_);
  column->addStretch(1);
  whole->addWidget(scrolled, 1);

  auto* foot = new QWidget(page_);
  auto* buttons = new QHBoxLayout(foot);
  const QMargins pad = pagePadding(this);
  buttons->setContentsMargins(pad.left(), 8, pad.right(), 16);
  buttons->setSpacing(10);
  later_ = new OutlinePill(QStringLiteral("Not now"), {}, PillOptions{}, foot);
  later_->setObjectName(QStringLiteral("wa-new-later"));
  add_ = new InkPill(QStringLiteral("Add"), {}, PillOptions{}, foot);
  add_->setObjectName(QStringLiteral("wa-new-add"));
  buttons->addWidget(later_, 1);
  buttons->addWidget(add_, 1);
  whole->addWidget(foot);
  page_->show();
}

// Brings the widgets in line with the members; it is to be called after a change to chosen_,
// letGo_ or busy_. It does nothing while a frame is shown, so a request that fails then can still
// call it.
void WhatsAppNewChatsScreen::refreshContent() {
  if (!count_) return;
  const NewChatsPlan shown = plan();
  count_->setText(newCountLine(shown, caps_));
  if (newRows_)
    for (int i = 0; i < newRows_->count(); ++i)
      if (auto* row = static_cast<WaChatRow*>(newRows_->rowWidget(i))) fillNewRow(row, shownChats_.at(i));

  // "To make room": made again only when which chats it lists changes.
  const QStringList keys = chatKeysOf(shown.toMakeRoom);
  // If the list stays A, B and just the dropped one moves from A to B, the rows survive and are
  // updated below, which lets their tint animate instead of jump.
  if (keys != roomKeys_) {
    roomKeys_ = keys;
    // The row pointers are dropped before the layout that holds the rows is emptied, so the map
    // does not keep stale ones.
    roomRows_.clear();
    auto* column = static_cast<QVBoxLayout*>(room_->layout());
    emptyLayout(column);
    if (!keys.isEmpty()) {
      auto* note = new QuietNote(QStringLiteral("To make room, Vemba stops reading:"), Qt::AlignLeft, room_);
      note->setObjectName(QStringLiteral("wa-new-room"));
      column->addWidget(note);
      column->addSpacing(12);
      Container& container = watcher_.container();
      for (const WaChat& chat : shown.toMakeRoom) {
        auto* row = new WaChatRow(container, chat, false, {}, 0, room_);
        roomRows_.insert(chat.chatKey, row);
        column->addWidget(row);
        column->addSpacing(10);
      }
    }
    room_->setVisible(!keys.isEmpty());
  }
  for (const WaChat& chat : shown.toMakeRoom) {
    WaChatRow* row = roomRows_.value(chat.chatKey);
    if (!row) continue;
    // A tick in this list marks a chat that will stop being read, the opposite of a tick among the
    // new chats.
    const bool dropped = shown.drop.contains(chat.chatKey);
    // A dropped chat is inert; tapping a kept one lets it go instead.
    row->setChat(chat, dropped, dropped || busy_ ? std::function<void()>() : [this, chat] { swap(chat); });
  }
  // Add also loses its handler when nothing is ticked, the same condition that add() tests again
  // on entry.
  later_->setOnPressed(busy_ ? std::function<void()>() : [this] { notNow(); });
  add_->setOnPressed(busy_ || chosen_.isEmpty() ? std::function<void()>() : [this] { add(); });
}

// The handler holds its own copy of the chat, because it runs after this call has returned. While
// busy it is empty, which makes the row disabled and dimmed.
void WhatsAppNewChatsScreen::fillNewRow(WaChatRow* row, const WaChat& chat) {
  row->setChat(chat, chosen_.contains(chat.chatKey), busy_ ? std::function<void()>() : [this, chat] { tapNew(chat); });
}

void WhatsAppNewChatsScreen::tapNew(const WaChat& chat) {
  if (busy_) return;
  // remove() returns false when the key was not there, so this one line toggles the tick. The chat
  // is a reference into the row's tap handler, which refreshContent() replaces, so it must be used
  // before that call.
  if (!chosen_.remove(chat.chatKey)) chosen_.insert(chat.chatKey);
  refreshContent();
}

void WhatsAppNewChatsScreen::swap(const WaChat& chat) {
  if (busy_) return;
  // Starts from the drop set the plan has now, not from letGo_, so chats the plan picked by itself
  // can be swapped too. The result becomes the new letGo_ for the next plan().
  letGo_ = swapIn(chat, plan().drop, followed_);
  refreshContent();
}

// Sends the planned list and opens the conversation that comes back. The coroutine gets the API
// and analytics as shared pointers, so leaving the page does not cut the request off.
void WhatsAppNewChatsScreen::add() {
  if (busy_ || chosen_.isEmpty()) return;
  busy_ = true;
  refreshContent();
  // Taken before the request starts, so the list that is sent stays fixed whatever a later rebuild
  // changes.
  const QStringList keys = plan().toSend;
  auto run = [](QPointer<WhatsAppNewChatsScreen> self, QPointer<Router> router, Container* container,
                std::shared_ptr<WhatsAppLinkApi> api, std::shared_ptr<Analytics> analytics, QStringList keys) -> QCoro::Task<> {
    std::optional<QString> conversation;
    try {
      conversation = co_await api->addNew(keys);
    } catch (...) {
      if (self) self->failed(std::current_exception());
      co_return;
    }
    track(*analytics, QStringLiteral("whatsapp_new_chats_added"), Json{{"count", keys.size()}});
    // The window (and its container) may be gone; the page alone leaving changes nothing.
    if (!router) co_return;
    container->invalidate(waPillsProvider);
    if (self) {
      // Handlers come back before go() below, as the navigation may take this page down.
      self->busy_ = false;
      self->refreshContent();
    }
    router->go(AppRoutes::thread(*conversation));
  };
  QCoro::Task<> adding = run(QPointer<WhatsAppNewChatsScreen>(this), router_, &watcher_.container(),
                             watcher_.read(whatsAppLinkApiProvider), watcher_.read(analyticsProvider), keys);
  fireAndLog(std::move(adding), QStringLiteral("[whatsapp] add new chats"));
}

// Ticks and swaps are left as they are, so the user can try again with the same choice.
void WhatsAppNewChatsScreen::failed(std::exception_ptr error) {
  showError(this, error);
  busy_ = false;
  refreshContent();
}

// Follows the pattern of add(), but ends by going back, and so clears busy_ without a refresh. A
// failure keeps the page open through failed().
void WhatsAppNewChatsScreen::notNow() {
  if (busy_) return;
  busy_ = true;
  refreshContent();
  auto run = [](QPointer<WhatsAppNewChatsScreen> self, QPointer<Router> router, Container* container,
                std::shared_ptr<WhatsAppLinkApi> api, std::shared_ptr<Analytics> analytics) -> QCoro::Task<> {
    try {
      co_await api->dismissNew();
    } catch (...) {
      if (self) self->failed(std::current_exception());
      co_return;
    }
    track(*analytics, QStringLiteral("whatsapp_new_chats_dismissed"), Json::object());
    // The router stands in for the window here: the raw container pointer is used just when the
    // router is still alive.
    if (router) container->invalidate(waPillsProvider);
    if (!self) co_return;
    self->busy_ = false;
    goBack(self, QStringLiteral("/"));
  };
  QCoro::Task<> dismissing = run(QPointer<WhatsAppNewChatsScreen>(this), router_, &watcher_.container(),
                                 watcher_.read(whatsAppLinkApiProvider), watcher_.read(analyticsProvider));
  fireAndLog(std::move(dismissing), QStringLiteral("[whatsapp] dismiss new chats"));
}

}  // namespace vemba
#include "moc_whatsapp_new_chats_screen.cpp"
