/*
 * Draws the page for choosing chats and turns taps into calls on the picker. rebuild maps the link
 * to a page key, swaps the page only when that key changes and, while connected, hands the
 * picker's state to showPicker, which updates the built widgets in place. showPicker fills shown_,
 * tail_ and unread_ before it gives the list its keys, because fillRow reads those members by
 * index when the list lays out a row. Laying out the row after the last chat is itself what asks
 * for the next page. Work put off to a later turn checks that the screen still exists.
 */
#include "features/whatsapp/presentation/whatsapp_chats_screen.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/navigation/router.h"
#include "core/ui/accessibility.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/empty_view.h"
#include "core/widgets/error_view.h"
#include "core/widgets/go_back.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/quiet_note.h"
#include "core/widgets/run_for.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/whatsapp/data/whatsapp_link_api.h"
#include "features/whatsapp/presentation/chat_picker_notifier.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"
#include "features/whatsapp/presentation/whatsapp_link_screen.h"
#include "features/whatsapp/presentation/widgets/wa_chat_row.h"
#include "features/whatsapp/presentation/widgets/wa_link_parts.h"

namespace vemba {

namespace {

// These keys stand in one list with the chat keys; the leading line break and space keep them from
// looking like one.
const QString kMoreKey = QStringLiteral("\n more");
const QString kSyncingKey = QStringLiteral("\n syncing");

// Serves both as the last row under a list and, centred, as the note in place of an empty one. The
// parent owns it.
QWidget* syncingLine(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setObjectName(QStringLiteral("wa-chats-syncing"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(24, 14, 24, 14);
  row->setSpacing(10);
  row->addWidget(new VembaLoader(20, role(&AppPalette::muted), line), 0, Qt::AlignVCenter);
  row->addWidget(new QuietNote(QStringLiteral("Getting your chats from WhatsApp… this can take a minute"), Qt::AlignLeft, line),
                 1, Qt::AlignVCenter);
  return line;
}

// A list row: a chat, the "more" row or the syncing line (the list hands its rows from one to another).
class WaPickerRow : public QWidget {
public:
  WaPickerRow(Container& container, QObject* focusWatcher, QWidget* parent)
      : QWidget(parent), container_(container), focusWatcher_(focusWatcher) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
  }

  // Null until the first showChat, so fillRow asks for it only after that call.
  WaChatRow* chatRow() const { return chat_; }

  // The chat row is made once and refilled from then on, so the focus filter is installed a single
  // time. A row last used as a tail has it hidden, hence the show() on reuse.
  void showChat(const WaChat& chat, bool picked, std::function<void()> onTap, int unread) {
    clearTail();
    if (!chat_) {
      chat_ = new WaChatRow(container_, chat, picked, std::move(onTap), unread, this);
      chat_->installEventFilter(focusWatcher_);
      layout_->addWidget(chat_);
    } else {
      chat_->setChat(chat, picked, std::move(onTap), unread);
      chat_->show();
    }
    updateGeometry();
  }

  void showMore(bool failed, std::function<void()> retry) {
    const QString kind = failed ? QStringLiteral("retry") : QStringLiteral("loader");
    if (chat_) chat_->hide();
    // The same tail stays as it is, so a running loader does not start over with each refill. The
    // retry handler passed this time is then dropped and the first one kept; fillRow's handlers
    // all make the same call.
    if (tailKind_ == kind) return;
    clearTail();
    tailKind_ = kind;
    tail_ = new QWidget(this);
    auto* row = new QHBoxLayout(tail_);
    row->setContentsMargins(0, 14, 0, 14);
    if (failed) {
      auto* again = waTextButton(QStringLiteral("Couldn't load more. Try again"), QStringLiteral("wa-chats-more-retry"),
                                     role(&AppPalette::ink), QString(), tail_);
      QObject::connect(again, &QAbstractButton::clicked, again, [retry = std::move(retry)] { retry(); });
      row->addWidget(again, 0, Qt::AlignHCenter);
    } else {
      row->addWidget(new VembaLoader(20, role(&AppPalette::muted), tail_), 0, Qt::AlignHCenter);
    }
    layout_->addWidget(tail_);
    updateGeometry();
  }

  void showSyncing() {
    if (chat_) chat_->hide();
    if (tailKind_ == u"syncing") return;
    clearTail();
    tailKind_ = QStringLiteral("syncing");
    tail_ = syncingLine(this);
    layout_->addWidget(tail_);
    updateGeometry();
  }

private:
  // The tail is hidden at once, which takes it out of the layout's reckoning, but deleted later,
  // so that a click handler of its own button still on the stack keeps a live sender. Clearing
  // tailKind_ lets the next showMore or showSyncing build anew.
  void clearTail() {
    if (!tail_) return;
    tail_->hide();
    tail_->deleteLater();
    tail_ = nullptr;
    tailKind_.clear();
  }

  Container& container_;
  QObject* focusWatcher_;
  QVBoxLayout* layout_;
  WaChatRow* chat_ = nullptr;
  QWidget* tail_ = nullptr;
  QString tailKind_;
};

// Keeps a chat row that takes the keyboard's focus whole in view.
class WaRowFocusFollower : public QObject {
public:
  WaRowFocusFollower(VirtualList* list, QObject* parent) : QObject(parent), list_(list) {}

  // Follows focus that came by Tab, Backtab or a setFocus call. A mouse click is left out, so the
  // list does not move under the pointer. Returning false lets the row handle the event as well.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && list_) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason)
        if (auto* row = qobject_cast<WaChatRow*>(watched)) ensureVisible(list_, WaChatRow::keyOf(row->chat().chatKey));
    }
    return false;
  }

  // Scrolls by just the hidden part. In a viewport 500 high, a row 66 high at 460 has its bottom
  // at 525, since QRect counts the last pixel; the offset grows by 26 and the row ends at 499. A
  // top of -20 lowers the offset by 20. A row that is not laid out is not found, and nothing
  // moves.
  static void ensureVisible(VirtualList* list, const QString& rowName) {
    for (QWidget* w : list->viewport()->findChildren<QWidget*>(rowName)) {
      const QRect r(w->mapTo(list->viewport(), QPoint()), w->size());
      const int height = list->viewport()->height();
      if (r.top() < 0)
        list->setOffset(list->offset() + r.top());
      else if (r.bottom() > height)
        list->setOffset(list->offset() + r.bottom() - height + 1);
      return;
    }
  }

private:
  // Turns null when the list is destroyed, which eventFilter checks before scrolling.
  QPointer<VirtualList> list_;
};

QString countLine(const ChatPickerState& s) {
  QString line = QStringLiteral("Contacts ") + QString::number(s.pickedIn(WaTab::contacts)) + QStringLiteral(" of ") +
                 QString::number(s.maxContacts) + QStringLiteral(" · Groups ") + QString::number(s.pickedIn(WaTab::groups)) +
                 QStringLiteral(" of ") + QString::number(s.maxGroups);
  // The hint goes by the shown tab alone: with the groups full and room among the contacts, it
  // appears under Groups and not under Contacts.
  if (s.atCap(s.tab)) line += QStringLiteral(" · Remove one to add another");
  return line;
}

// The chats once, in order: a key the service repeats shows once.
QList<WaChat> uniqueChats(const QList<WaChat>& items) {
  // loadMore appends pages without comparing them, while the list tells its rows apart by key. A,
  // B, A becomes A, B, with the data of the first A.
  QSet<QString> seen;
  QList<WaChat> out;
  out.reserve(items.size());
  for (const WaChat& chat : items)
    if (!seen.contains(chat.chatKey)) {
      seen.insert(chat.chatKey);
      out.append(chat);
    }
  return out;
}

}  // namespace

WhatsAppChatsScreen::WhatsAppChatsScreen(Container& container, Router* router, QWidget* parent)
    : QWidget(parent), watcher_(this, [this] { rebuild(); }, &container), router_(router) {
  setObjectName(QStringLiteral("whatsapp-chats-screen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout has to be in place first: this runs rebuild, and both page builders add their page
  // to layout().
  watcher_.rebuildNow();
}

void WhatsAppChatsScreen::back() { goBack(this, QStringLiteral("/apps/whatsapp")); }

// The widget pointers all point into page_, so they are dropped with it, and showPicker takes a
// null tabs_ as no page. A search still waiting is cancelled, and shown_ goes back to its default
// so that the next page starts without the old rows.
void WhatsAppChatsScreen::clearPage() {
  tabs_ = nullptr;
  search_ = nullptr;
  count_ = nullptr;
  listArea_ = nullptr;
  listNote_ = nullptr;
  listNoteKey_.clear();
  list_ = nullptr;
  done_ = nullptr;
  searchTimer_.cancel();
  shown_ = ChatPickerState();
  tail_ = Tail::none;
  if (page_) {
    page_->hide();
    page_->deleteLater();
    page_ = nullptr;
  }
}

void WhatsAppChatsScreen::rebuild() {
  const AsyncValue<WhatsAppLink> link = watcher_.watch(whatsAppLinkProvider);
  // Every other status, pairing and banned included, gets the not-linked page. A link that has a
  // value is judged by it even if it also carries an error.
  const bool connected = link.hasValue() && link.value()->status == WaLinkStatus::connected;
  QString key;
  if (connected) {
    key = QStringLiteral("picker");
  } else if (!link.hasValue()) {
    key = !link.hasError() ? QStringLiteral("loading")
          : waNotOffered(link.error()) ? QStringLiteral("not-offered")
                                       : QStringLiteral("error");
  } else {
    key = QStringLiteral("not-linked");
  }
  // Link updates that lead to the same key leave the page standing, and with it the typed search,
  // the scroll position and the focus.
  if (key != shownKey_) {
    shownKey_ = key;
    clearPage();
    if (connected)
      buildPicker(*link.value());
    else
      showMessage(key, link);
  }
  // Watched only while connected, because the picker's build throws without a link value. It comes
  // after buildPicker, whose widgets showPicker fills.
  if (connected) showPicker(watcher_.watch(chatPickerProvider));
}

void WhatsAppChatsScreen::showMessage(const QString& key, const AsyncValue<WhatsAppLink>& value) {
  page_ = new QWidget(this);
  layout()->addWidget(page_);
  QVBoxLayout* column = scrollingColumn(page_, pagePadding(this));
  // The children belong to the widget the column lays out, which need not be page_ itself.
  QWidget* host = column->parentWidget();
  auto* backCircle = new BackCircle([this] { back(); }, 36, host);
  backCircle->setObjectName(QStringLiteral("wa-back"));
  backCircle->setAccessibleName(QStringLiteral("Back"));
  column->addWidget(backCircle, 0, Qt::AlignLeft);
  // This stretch and the one after the view centre it in the height left under the back circle.
  column->addStretch(1);
  if (key == u"loading")
    column->addWidget(new LoadingView(host));
  else if (key == u"not-offered")
    column->addWidget(new EmptyView(QStringLiteral("WhatsApp isn't available yet."), std::nullopt, VembaPose::confused, host));
  else if (key == u"error")
    column->addWidget(new ErrorView(value.error(), [this] { watcher_.container().invalidate(whatsAppLinkProvider); }, host));
  else
    column->addWidget(new EmptyView(QStringLiteral("WhatsApp isn't linked right now."), std::nullopt, VembaPose::sleeping, host));
  column->addStretch(1);
  page_->show();
}

void WhatsAppChatsScreen::buildPicker(const WhatsAppLink& link) {
  page_ = new QWidget(this);
  layout()->addWidget(page_);
  // The page takes only the top padding. Head, list and foot add the side padding themselves, so
  // the list's own area reaches the page's edges while its rows line up with the head.
  const QMargins pad = pagePadding(this, 0);
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(0, pad.top(), 0, 0);
  column->setSpacing(0);
  auto* head = new QWidget(page_);
  auto* headColumn = new QVBoxLayout(head);
  headColumn->setContentsMargins(pad.left(), 0, pad.right(), 0);
  headColumn->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  auto* backCircle = new BackCircle([this] { back(); }, 36, head);
  backCircle->setObjectName(QStringLiteral("wa-back"));
  backCircle->setAccessibleName(QStringLiteral("Back"));
  top->addWidget(backCircle, 0, Qt::AlignLeft | Qt::AlignVCenter);
  top->addStretch(1);
  auto* menu = new IconTap(QStringLiteral("more_horiz"), QStringLiteral("More"), [this] { openMenu(); }, head);
  menu->setObjectName(QStringLiteral("wa-chats-menu"));
  // As tall as the back circle: the two share a line, read from the left.
  menu->setFixedSize(36, 36);
  top->addWidget(menu, 0, Qt::AlignVCenter);
  headColumn->addLayout(top);
  headColumn->addSpacing(18);

  // The desktop has no on-screen keyboard to make room for: the intro always shows.
  auto* title = new StyledText(QStringLiteral("Choose chats for Vemba"), pageTitleStyle(this, 28), &AppPalette::ink, head);
  title->setHeading();
  title->setAccessibleName(title->text());
  headColumn->addWidget(title);
  headColumn->addSpacing(8);
  headColumn->addWidget(new QuietNote(QStringLiteral("Vemba fetches only the names of your chats. It monitors only those chats "
                                                     "you give it access to."),
                                      Qt::AlignLeft, head));
  headColumn->addSpacing(4);
  headColumn->addWidget(new QuietNote(QStringLiteral("Pick up to ") + QString::number(link.maxContacts) +
                                          QStringLiteral(" people and ") + QString::number(link.maxGroups) +
                                          QStringLiteral(" groups."),
                                      Qt::AlignLeft, head));
  headColumn->addSpacing(18);

  auto picker = watcher_.read(chatPickerProvider.notifier());
  // Index 0 is contacts and 1 is groups, the same mapping showPicker uses to set the selected
  // pill.
  tabs_ = new SegmentedPills({QStringLiteral("Contacts"), QStringLiteral("Groups")}, 0,
                             [picker](int index) { picker->setTab(index == 1 ? WaTab::groups : WaTab::contacts); }, {0, 0}, head);
  tabs_->setObjectName(QStringLiteral("wa-chats-tabs"));
  tabs_->enableKeyboardTabs();
  headColumn->addWidget(tabs_);
  headColumn->addSpacing(12);
  search_ = new SearchPill(QStringLiteral("Search by name or number"), [this](const QString& text) { searchTyped(text); },
                           QStringLiteral("wa-chats-search"), false, head);
  headColumn->addWidget(search_);
  headColumn->addSpacing(12);
  count_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::muted), 1.4, 0}, head);
  count_->setObjectName(QStringLiteral("wa-chats-count"));
  headColumn->addWidget(count_);
  headColumn->addSpacing(12);
  column->addWidget(head);

  listArea_ = new QWidget(page_);
  auto* area = new QVBoxLayout(listArea_);
  area->setContentsMargins(0, 0, 0, 0);
  list_ = new VirtualList(listArea_);
  list_->setObjectName(QStringLiteral("wa-chats-list"));
  setAccessibleRole(list_, QAccessible::List, QStringLiteral("Chats"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setPadding(QMargins(pad.left(), 0, pad.right(), 8));
  list_->setSpacing(10);
  list_->setEstimatedRowHeight(66);
  list_->setOverscan(120);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("background: transparent;"));
  // Owned by the list, so it lasts as long as the rows it watches.
  auto* follower = new WaRowFocusFollower(list_, list_);
  Container& container = watcher_.container();
  // The first callback only makes an empty row; the second fills it for an index and runs again
  // when the list hands the row to another one.
  list_->setRows([&container, follower](int, QWidget* parent) { return new WaPickerRow(container, follower, parent); },
                 [this](QWidget* row, int index) { fillRow(row, index); });
  area->addWidget(list_);
  column->addWidget(listArea_, 1);

  auto* foot = new QWidget(page_);
  auto* footRow = new QVBoxLayout(foot);
  footRow->setContentsMargins(pad.left(), 8, pad.right(), 16);
  // Starts without a press handler; showPicker sets one once the picks are known.
  done_ = new InkPill(QStringLiteral("Loading your chats…"), {}, PillOptions{}, foot);
  done_->setObjectName(QStringLiteral("wa-chats-done"));
  footRow->addWidget(done_);
  column->addWidget(foot);
  page_->show();
}

// The text reaches the picker only after kSearchPause, so that not every key press becomes a
// request. The picker trims it and ignores a query it already shows.
void WhatsAppChatsScreen::searchTyped(const QString& text) {
  auto picker = watcher_.read(chatPickerProvider.notifier());
  searchTimer_ = Clock::current().startTimer(kSearchPause, [picker, text] { picker->search(text); });
}

void WhatsAppChatsScreen::showPicker(const ChatPickerState& state) {
  if (!tabs_) return;
  // Should this come back as a tab change, setTab ignores the tab that is already shown, so no
  // second load starts.
  tabs_->setSelectedIndex(state.tab == WaTab::groups ? 1 : 0);
  tabs_->setCounts({state.pickedIn(WaTab::contacts), state.pickedIn(WaTab::groups)});
  count_->setText(countLine(state));

  // Stays empty when the rows can show. Loading goes before an error, and an error before an empty
  // list. Apart from loading, error and syncing, the key is itself the sentence shown, so
  // searching for another word changes the key and renews the note.
  QString noteKey;
  if (state.loading) {
    noteKey = QStringLiteral("loading");
  } else if (state.error) {
    noteKey = QStringLiteral("error");
  } else if (state.items.isEmpty()) {
    // Asked before the query: while chats are still being fetched, an empty result does not yet
    // mean that nothing matches.
    noteKey = state.syncing ? QStringLiteral("syncing")
              : !state.query.isEmpty() ? QStringLiteral("Nothing matches \"") + state.query + QStringLiteral("\".")
              : state.tab == WaTab::contacts ? QStringLiteral("No contacts yet.")
                                             : QStringLiteral("No groups yet.");
  }
  // The note is rebuilt only on a change, so a running loader is left alone. A new error gets a
  // new view although its key is the same; shown_ still holds the previous state here, which is
  // why it is assigned further down.
  if (noteKey != listNoteKey_ || (noteKey == u"error" && shown_.error != state.error)) {
    listNoteKey_ = noteKey;
    if (listNote_) {
      listNote_->hide();
      listNote_->deleteLater();
      listNote_ = nullptr;
    }
    if (!noteKey.isEmpty()) {
      auto picker = watcher_.read(chatPickerProvider.notifier());
      if (noteKey == u"loading") {
        listNote_ = new LoadingView(listArea_);
      } else if (noteKey == u"error") {
        listNote_ = new ErrorView(state.error, [picker] { fireAndLog(picker->retry(), QStringLiteral("[whatsapp] retry")); },
                                  listArea_);
      } else if (noteKey == u"syncing") {
        listNote_ = new QWidget(listArea_);
        auto* centre = new QVBoxLayout(listNote_);
        centre->addStretch(1);
        centre->addWidget(syncingLine(listNote_));
        centre->addStretch(1);
      } else {
        listNote_ = new QWidget(listArea_);
        auto* centre = new QVBoxLayout(listNote_);
        centre->setContentsMargins(24, 0, 24, 0);
        centre->addStretch(1);
        auto* note = new QuietNote(noteKey, Qt::AlignHCenter, listNote_);
        note->setObjectName(QStringLiteral("wa-chats-empty"));
        centre->addWidget(note);
        centre->addStretch(1);
      }
      listArea_->layout()->addWidget(listNote_);
      listNote_->show();
    }
    // The list is hidden rather than removed, so it is there again as soon as the note goes.
    list_->setVisible(noteKey.isEmpty());
  }

  // The rows, as soon as they show, carry their new-message counts.
  unread_.clear();
  // The counts come from this provider and not from the picker's chats. Until it has a value,
  // fillRow falls back to 0 for each chat.
  if (noteKey.isEmpty()) {
    const AsyncValue<QList<WaChat>> fresh = watcher_.watch(waNewChatsProvider);
    if (fresh.hasValue())
      for (const WaChat& chat : *fresh.value()) unread_.insert(chat.chatKey, chat.unread);
  }
  shown_ = state;
  shown_.items = uniqueChats(state.items);
  // There is one tail row at most, and a next page goes before the syncing line. With 40 chats and
  // a next cursor the list gets 41 keys, and index 40 is the tail.
  tail_ = state.next ? Tail::more : state.syncing ? Tail::syncing : Tail::none;
  QStringList keys = chatKeysOf(shown_.items);
  if (tail_ == Tail::more) keys.append(kMoreKey);
  if (tail_ == Tail::syncing) keys.append(kSyncingKey);
  // Last of the list's steps: setting keys can make the list fill rows, and fillRow looks up
  // shown_.items by the same index as these keys.
  list_->setKeys(noteKey.isEmpty() ? keys : QStringList());

  if (!state.ready) {
    done_->setText(QStringLiteral("Loading your chats…"));
    // An empty handler makes a press do nothing. Before ready the picks may be incomplete, and
    // saving them would leave out chats already followed.
    done_->setOnPressed({});
  } else if (saving_) {
    done_->setText(QStringLiteral("Saving…"));
    done_->setOnPressed({});
  } else {
    done_->setText(QStringLiteral("Done (") + QString::number(state.picked.size()) + u')');
    done_->setOnPressed([this] { save(); });
  }
  // The text changes with the state and the count, so the spoken name is set again each time.
  done_->setAccessibleName(done_->text());
  done_->updateGeometry();
}

void WhatsAppChatsScreen::fillRow(QWidget* widget, int index) {
  // Holds because the factory given to setRows makes nothing but WaPickerRow.
  auto* row = static_cast<WaPickerRow*>(widget);
  auto picker = watcher_.read(chatPickerProvider.notifier());
  if (index < shown_.items.size()) {
    // A copy, since the tap handler keeps it while shown_ is replaced by the next state.
    const WaChat chat = shown_.items[index];
    const bool picked = shown_.isPicked(chat.chatKey);
    std::function<void()> onTap;
    // A picked chat can always be tapped to remove it. An unpicked one gets no handler once its
    // own kind is full: with every group place taken, the other groups do nothing on a tap.
    if (picked || !shown_.atCap(WaTabs::of(chat.kind))) onTap = [picker, chat] { picker->toggle(chat); };
    row->showChat(chat, picked, std::move(onTap), unread_.value(chat.chatKey, 0));
    const QString key = chat.chatKey;
    // The row may have shown another chat before. Without this, that chat's connection would stay
    // and one key press would step twice, once from the old key.
    QObject::disconnect(row->chatRow(), &WaChatRow::stepRequested, this, nullptr);
    connect(row->chatRow(), &WaChatRow::stepRequested, this, [this, key](int delta) { stepFocus(key, delta); });
    return;
  }
  if (tail_ == Tail::syncing) {
    row->showSyncing();
    return;
  }
  row->showMore(shown_.moreFailed, [picker] { fireAndLog(picker->retryMore(), QStringLiteral("[whatsapp] more again")); });
  // The row is laid out near the end of what shows: the next page comes.
  if (!shown_.moreFailed && !shown_.loadingMore)
    Scheduler::microtask([picker, alive = QPointer<WhatsAppChatsScreen>(this)] {
      // loadMore changes the state at once, which could rebuild the list while it is still laying
      // out this row, so it waits a turn. If several fills ask, loadMore itself turns away those
      // that come while a page is loading.
      if (alive) fireAndLog(picker->loadMore(), QStringLiteral("[whatsapp] more"));
    });
}

// Finds the row by key because its index may have shifted since it was filled. A step past either
// end, or from a chat no longer listed, does nothing; the focus does not wrap around.
void WhatsAppChatsScreen::stepFocus(const QString& chatKey, int delta) {
  int at = -1;
  for (int i = 0; i < shown_.items.size(); ++i)
    if (shown_.items[i].chatKey == chatKey) at = i;
  const int next = at + delta;
  if (at < 0 || next < 0 || next >= shown_.items.size()) return;
  const QString key = shown_.items[next].chatKey;
  const QString name = WaChatRow::keyOf(key);
  auto focus = [list = QPointer<VirtualList>(list_), key, name] {
    if (!list) return;
    WaRowFocusFollower::ensureVisible(list, name);
    // A row far outside the view has no widget, and the list has to scroll there to make one
    // before it can take the focus.
    if (!list->rowWidget(key)) list->scrollToRow(key);
    if (QWidget* host = list->rowWidget(key))
      if (auto* row = host->findChild<WaChatRow*>(name)) {
        // The Tab reason marks this as keyboard focus, which the focus follower also acts on. The
        // call after it brings the row whole into view even if it already had the focus and no
        // event came.
        row->setFocus(Qt::TabFocusReason);
        WaRowFocusFollower::ensureVisible(list, name);
      }
  };
  focus();
}

void WhatsAppChatsScreen::openMenu() {
  auto* anchor = findChild<QWidget*>(QStringLiteral("wa-chats-menu"));
  auto* menu = new QMenu(window());
  menu->setObjectName(QStringLiteral("wa-chats-menu-items"));
  // popup returns without waiting, so the menu lives on the heap and frees itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0px 24px 0px 16px; }"));
  QAction* unlinkAction =
      menu->addAction(makeIcon(QStringLiteral("link_off"), 20, AppPalette::of(this).ink), QStringLiteral("Unlink WhatsApp"));
  unlinkAction->setObjectName(QStringLiteral("wa-chats-unlink"));
  QPointer<WhatsAppChatsScreen> self(this);
  connect(unlinkAction, &QAction::triggered, this, [self] {
    // After the menu has closed.
    Scheduler::microtask([self] {
      if (self) self->unlink();
    });
  });
  const QPoint at = anchor ? anchor->mapToGlobal(QPoint(anchor->width(), anchor->height())) : QCursor::pos();
  // Lines up the right edges of menu and button, just below the button: with the button ending at
  // 380 and a menu 200 wide, it opens at 180. The size hint is used because the menu has no
  // laid-out width before it shows.
  menu->popup(QPoint(at.x() - menu->sizeHint().width(), at.y()));
}

void WhatsAppChatsScreen::unlink() {
  auto link = watcher_.read(whatsAppLinkProvider.notifier());
  QPointer<WhatsAppChatsScreen> self(this);
  // Captures nothing on purpose: the closure is gone when unlink returns, while the coroutine may
  // still be waiting. Parameters are copied into the coroutine and stay valid.
  auto run = [](QPointer<WhatsAppChatsScreen> self, std::shared_ptr<WhatsAppLinkNotifier> link) -> QCoro::Task<> {
    QCoro::Task<bool> asked = confirmUnlink(self, [link] { return link->unlink(); });
    const bool removed = co_await std::move(asked);
    // When the result is false the page stays. self is checked because the screen may have been
    // destroyed during the wait.
    if (removed && self) self->back();
  };
  QCoro::Task<> running = run(self, link);
  fireAndLog(std::move(running), QStringLiteral("[whatsapp] unlink"));
}

void WhatsAppChatsScreen::save() {
  if (saving_) return;
  saving_ = true;
  // Brings up the Saving text and takes the press handler away; the check above stops a second
  // press that comes before that.
  watcher_.scheduleRebuild();
  auto picker = watcher_.read(chatPickerProvider.notifier());
  runFor(
      this, picker->save(),
      [this](int kept) {
        saving_ = false;
        // Counts what the service kept, which need not be the number picked. 1 gives "1 chat", 2
        // gives "2 chats", and 0 has its own sentence.
        VembaToast::success(this, kept == 0 ? QStringLiteral("Vemba won't read any chats")
                                            : QStringLiteral("Vemba can now see ") + QString::number(kept) +
                                                  (kept == 1 ? QStringLiteral(" chat") : QStringLiteral(" chats")));
        back();
      },
      [this](std::exception_ptr error) {
        showError(this, error);
        // Cleared before the rebuild, so that Done returns with its handler and the same picks can
        // be saved again.
        saving_ = false;
        watcher_.scheduleRebuild();
      });
}

}  // namespace vemba
#include "moc_whatsapp_chats_screen.cpp"
