/*
 * Builds the side menu that lies over the shell, together with the version line at its foot.
 * AppDrawer::open() constructs the widget tree, attaches it, then fills it; from there the watcher
 * calls rebuild() whenever the recent conversations change. syncRecents() filters them by the
 * search text into matches_ and hands the list one key per row, and the list asks fillSlot() to
 * put the fixed head or a conversation into a DrawerSlot. Taps end in goTo() or goHome(), which
 * close the drawer and then navigate. fillSlot() reads matches_ by index, so the matches and the
 * keys have to change together.
 */
#include "app/shell/app_drawer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <QContextMenuEvent>
#include "app/app_config.h"
#include "app/shell/app_shell.h"
#include "app/shell/drawer_account_card.h"
#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/box_shadow.h"
#include "core/design/icons.h"
#include "core/design/theme_mode.h"
#include "core/design/theme_mode_controller.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/platform/package_info.h"
#include "core/ui/accessibility.h"
#include "core/ui/tab_order.h"
#include "core/widgets/run_for.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/vemba_wordmark.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/conversation_actions.h"
#include "features/conversations/presentation/home_fresh_start.h"

namespace vemba {
namespace {

// Enter, Return and Space tap a row, as a click does.
bool activatesByKey(const QKeyEvent* e) {
  return e->modifiers() == Qt::NoModifier &&
         (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space);
}

// A rounded row: icon, label; filled with `secondary` when active.
class DrawerRow : public QWidget {
public:
  DrawerRow(QString icon, QString label, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)), onTap_(std::move(onTap)) {
    setFixedHeight(46);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which keeps the underMouse()
    // fill in paintEvent current.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRingRadius", 16);
    setAccessibleRole(this, QAccessible::Button, label_);
  }
  void setActive(bool active) {
    active_ = active;
    setAccessibleDescription(active ? QStringLiteral("Current page") : QString());
    update();
  }
  bool active() const { return active_; }
  void setContent(QString icon, QString label) {
    icon_ = std::move(icon);
    label_ = std::move(label);
    setAccessibleName(label_);
    announceNameChange(this);
    update();
  }
  QString label() const { return label_; }
  // Runs for each destination row on every sync, so on every search edit as well; an unchanged
  // count returns early and causes neither a repaint nor an accessibility update. The spoken name
  // carries the count because the painted pill is invisible to a screen reader.
  void setBadge(int count) {
    if (badge_ == count) return;
    badge_ = count;
    setAccessibleName(count > 0 ? QStringLiteral("%1, %2 waiting").arg(label_).arg(count) : label_);
    update();
  }
  int badge() const { return badge_; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    const QRectF r = QRectF(rect()).adjusted(12, 1, -12, -1);
    if (active_ || underMouse()) {
      QColor fill = drawerCurrentRowFill(palette);
      // A hovered row gets the same fill at half strength, so it stays distinguishable from the
      // current page.
      if (!active_) fill.setAlphaF(fill.alphaF() * 0.5);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(r, 16, 16);
    }
    // The two theme icons, "light_mode" and "dark_mode", are drawn at 18 instead of 20. The
    // label's position below uses a fixed 20 for the icon, so labels line up either way.
    const qreal iconSize = icon_.endsWith(QStringLiteral("_mode")) ? 18 : 20;
    drawIcon(p, QRectF(r.left() + 12, r.center().y() - iconSize / 2, iconSize, iconSize), icon_, palette.ink);
    qreal badgeWidth = 0;
    if (badge_ > 0) {
      // The count badge at the end of the row.
      const QString count = QString::number(badge_);
      p.setFont(dmSans(11, 500));
      // The minimum of 20 equals the pill's height, which makes a narrow count a circle: a text 6
      // wide gives 18 and is raised to 20, while one 14 wide gives 26.
      badgeWidth = std::max<qreal>(20, p.fontMetrics().horizontalAdvance(count) + 12);
      const QRectF pill(r.right() - 12 - badgeWidth, r.center().y() - 10, badgeWidth, 20);
      p.setPen(Qt::NoPen);
      p.setBrush(palette.primary);
      p.drawRoundedRect(pill, 10, 10);
      p.setPen(palette.onPrimary);
      p.drawText(pill, Qt::AlignCenter, count);
      // From here on the value includes a gap of 8, so the elided label stops short of the pill.
      badgeWidth += 8;
    }
    p.setPen(palette.ink);
    p.setFont(dmSans(15, active_ ? 500 : 400));
    // The label starts 48 in (12 + 20 + 16) and keeps 12 free at the end, hence the 60. In a row
    // 320 wide, r is 296 and the label gets 236; a badge 20 wide takes 28 more and leaves 208.
    const QRectF text(r.left() + 12 + 20 + 16, r.top(), r.width() - 60 - badgeWidth, r.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(label_, Qt::ElideRight, int(text.width())));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The tap happens on release inside the row, so dragging off before letting go cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Keys that are not taps go to QWidget, which leaves them unaccepted so that the parents can
    // handle them.
    if (!activatesByKey(e) || !onTap_) return QWidget::keyPressEvent(e);
    onTap_();
  }

private:
  QString icon_;
  QString label_;
  std::function<void()> onTap_;
  bool active_ = false;
  int badge_ = 0;
};

// A small text button ("Try again").
class TextAction : public QWidget {
public:
  TextAction(QString label, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    // Measured with the same font paintEvent uses, plus 8 on each side. Once is enough because the
    // label is never changed after construction.
    setFixedSize(QFontMetrics(dmSans(13, 500)).horizontalAdvance(label_) + 16, 32);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(this, QAccessible::Button, label_);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(AppPalette::of(this).ink);
    p.setFont(dmSans(13, 500));
    p.drawText(rect(), Qt::AlignCenter, label_);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!activatesByKey(e) || !onTap_) return QWidget::keyPressEvent(e);
    onTap_();
  }

private:
  QString label_;
  std::function<void()> onTap_;
};

}  // namespace

// One row of the drawer's list: the fixed head (search, toggle, destinations, captions) or a recent
// conversation. A row widget the list hands to another row switches between the two.
class DrawerSlot : public QWidget {
public:
  explicit DrawerSlot(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
  }
  // Takes the drawer's single head widget into this slot. The recent conversation is dropped
  // before the early return, so painting and input handlers stop treating the slot as a chat in
  // either case.
  void showHead(QWidget* head) {
    recent_.reset();
    if (head_ == head) return;
    head_ = head;
    head->setParent(this);
    layout_->addWidget(head);
    // The head was hidden explicitly and setParent hides a widget too, so without this call it
    // would stay invisible in its new slot.
    head->show();
    setCursor(Qt::ArrowCursor);
    // The head's own rows take the focus; the slot is only their frame.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleRole(this, QAccessible::Grouping, QString());
    // Clears a "Current chat" left over from the conversation this slot may have shown before.
    setAccessibleDescription(QString());
    updateGeometry();
  }
  // Overwrites the whole state on each call, because the same slot can be handed to another
  // conversation or to the same one with a new title or status.
  void showRecent(const RecentConversation& c, bool active, std::function<void()> onTap,
                  std::function<void(QPoint)> onMenu) {
    // If another slot has already taken the head, it must stay there; this slot then merely
    // forgets its pointer.
    if (head_ && head_->parentWidget() == this) {
      layout_->removeWidget(head_);
      head_->hide();
      // Parked on the window instead of staying a child here, so deleting this slot does not
      // delete the one head with it.
      head_->setParent(window());
    }
    head_ = nullptr;
    recent_ = c;
    active_ = active;
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRingRadius", 16);
    setAccessibleRole(this, QAccessible::ListItem, c.displayTitle());
    setAccessibleDescription(active ? QStringLiteral("Current chat") : QString());
    onTap_ = std::move(onTap);
    onMenu_ = std::move(onMenu);
    setObjectName(QStringLiteral("drawer-conversation-") + c.id);
    setCursor(Qt::PointingHandCursor);
    // The height switches from that of the head's layout to the fixed 40 of a conversation, so the
    // cached size hint has to be dropped.
    updateGeometry();
    update();
  }
  bool isRecent() const { return recent_.has_value(); }
  QWidget* head() const { return head_; }
  QSize sizeHint() const override { return head_ ? layout_->sizeHint() : QSize(AppDrawer::width, 40); }
  bool hasHeightForWidth() const override { return head_ != nullptr; }
  int heightForWidth(int w) const override { return head_ ? layout_->totalHeightForWidth(w) : 40; }

protected:
  void paintEvent(QPaintEvent*) override {
    if (!recent_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    const QRectF r = QRectF(rect()).adjusted(12, 1, -12, -1);
    if (active_) {
      p.setPen(Qt::NoPen);
      p.setBrush(drawerCurrentRowFill(palette));
      p.drawRoundedRect(r, 16, 16);
    }
    const bool dot = recent_->status != RecentConversation::Status::idle;
    p.setFont(dmSans(14));
    p.setPen(active_ ? palette.ink : palette.muted);
    // With a status dot the text ends 26 before the edge instead of 12. The dot's centre is 15
    // from the edge with radius 3, so it covers 12 to 18 and leaves a gap of 8.
    const QRectF text = r.adjusted(12, 0, dot ? -26 : -12, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(recent_->displayTitle(), Qt::ElideRight, int(text.width())));
    if (dot) {
      p.setPen(Qt::NoPen);
      // A waiting conversation has a clay dot and a working one an ink dot; idle ones never get
      // here.
      p.setBrush(recent_->status == RecentConversation::Status::waiting ? palette.clay : palette.ink);
      p.drawEllipse(QPointF(r.right() - 15, r.center().y()), 3, 3);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (recent_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!recent_ || !activatesByKey(e) || !onTap_) return QWidget::keyPressEvent(e);
    onTap_();
  }
  // The desktop form of a long press: right click or the Menu key.
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (!recent_ || !onMenu_) return;
    // The Menu key has no useful pointer position, so the menu opens at the middle of the row
    // instead.
    onMenu_(e->reason() == QContextMenuEvent::Mouse ? e->globalPos() : mapToGlobal(rect().center()));
  }

private:
  QVBoxLayout* layout_;
  // Borrowed from the drawer and not owned by intent of the slot; the QPointer turns null if the
  // head is destroyed.
  QPointer<QWidget> head_;
  // Set while the slot shows a conversation. Painting, taps and the context menu all test it
  // first, so a slot holding the head does none of these itself.
  std::optional<RecentConversation> recent_;
  bool active_ = false;
  std::function<void()> onTap_;
  std::function<void(QPoint)> onMenu_;
};

bool AppNavDestination::isActive(const QString& location) const {
  if (path == u"/") return location == u"/";
  return location == path || location.startsWith(path + u'/');
}

// The order here is the order on screen, and each entry gives path, label and icon. Only "/chats"
// sets the fourth field, showsWaitingCount, so it alone carries the badge. The label also goes
// into the row's object name ("nav-Home"), so renaming one changes both.
const QList<AppNavDestination>& AppNavDestination::main() {
  static const QList<AppNavDestination> rows = {
      {QStringLiteral("/"), QStringLiteral("Home"), QStringLiteral("mic_none_rounded")},
      {QStringLiteral("/chats"), QStringLiteral("All chats"), QStringLiteral("chat_bubble_outline_rounded"), true},
      {QStringLiteral("/calls"), QStringLiteral("All Calls"), QStringLiteral("call_outlined")},
      {QStringLiteral("/day-map"), QStringLiteral("Day Map"), QStringLiteral("calendar_today_outlined")},
      {QStringLiteral("/feed"), QStringLiteral("For You"), QStringLiteral("wb_sunny_outlined")},
      {QStringLiteral("/connectors"), QStringLiteral("Connected apps"), QStringLiteral("bolt_outlined")},
      {QStringLiteral("/places"), QStringLiteral("Saved places"), QStringLiteral("place_outlined")},
      {QStringLiteral("/connections"), QStringLiteral("Trusted People and Places"),
       QStringLiteral("people_outline_rounded")},
      {QStringLiteral("/wallet"), QStringLiteral("Payment options"), QStringLiteral("credit_card_rounded")},
      {QStringLiteral("/inputs"), QStringLiteral("What Vemba knows"), QStringLiteral("auto_awesome_outlined")},
      {QStringLiteral("/invite"), QStringLiteral("Invite Friends"), QStringLiteral("card_giftcard_rounded")},
  };
  return rows;
}

const QList<AppNavDestination>& AppNavDestination::more() {
  static const QList<AppNavDestination> rows = {
      {QStringLiteral("/routines"), QStringLiteral("Routines"), QStringLiteral("schedule_rounded")},
      {QStringLiteral("/passwords"), QStringLiteral("Passwords"), QStringLiteral("key_outlined")},
  };
  return rows;
}

// A case-insensitive substring test on either text: " Din " is reduced to "din" and finds "Dinner
// plans". A blank query matches every conversation.
bool drawerSearchMatches(const QString& displayTitle, const QString& lastMessage, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  return displayTitle.toLower().contains(q) || lastMessage.toLower().contains(q);
}

QColor drawerCurrentRowFill(const AppPalette& palette) {
  // 1.2:1 against the dark background becomes about 1.5:1; light keeps the palette's own row.
  return palette.isDark() ? lerpColor(palette.secondary, palette.ink, 0.08) : palette.secondary;
}

// Trims as drawerSearchMatches does, so a query of spaces counts as no search here too.
QString drawerEmptyNote(const QString& query) {
  return query.trimmed().isEmpty() ? QStringLiteral("Nothing here yet.") : QStringLiteral("No chats found.");
}

// Needs a shell, since the constructor takes its container from it. Without an overlay layer the
// drawer becomes a plain child of the shell, and its geometry is then set here once. The theme row
// and the recents are filled after attaching, and the list is scrolled to the start once it has
// its rows.
AppDrawer* AppDrawer::open(AppShell* shell, const QString& location) {
  OverlayLayer* layer = OverlayLayer::of(shell);
  auto* drawer = new AppDrawer(shell, location);
  if (layer) {
    layer->insert(drawer);
  } else {
    drawer->setParent(shell);
    drawer->layoutIn(shell->rect());
    drawer->show();
  }
  drawer->syncToggle_();
  drawer->watcher_.rebuildNow();
  drawer->list_->scrollToStart();
  // The keyboard goes into the drawer, so Tab does not wander the page under it.
  drawer->returnFocus_ = QApplication::focusWidget();
  // The previous focus has to be stored before this line moves it, or close() would find a widget
  // of the drawer itself. An empty chain gives null and leaves the focus alone.
  if (QWidget* first = TabOrder::chain(drawer).value(0)) first->setFocus(Qt::OtherFocusReason);
  return drawer;
}

// Builds the widgets once; later updates change texts, visibility, marks and list keys but not
// this structure. The drawer starts without a parent, and open() attaches it.
AppDrawer::AppDrawer(AppShell* shell, QString location)
    : shell_(shell),
      container_(shell->container()),
      location_(std::move(location)),
      watcher_(this, [this] { rebuild(); }, &container_) {
  setObjectName(QStringLiteral("app-drawer"));
  setProperty("tabScope", true);  // Tab stays in the drawer while it is open
  setAccessibleRole(this, QAccessible::Dialog, QStringLiteral("Menu"));
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("drawer-panel"));
  panel_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(panel_);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(20, 16, 20, 16);
  headerLayout->setSpacing(2);
  headerLayout->addWidget(new VembaWordmark(30, header), 0, Qt::AlignLeft);
  headerLayout->addWidget(
      new PaletteText(QStringLiteral("Your AI. On your side."), {dmSans(10), role(&AppPalette::muted)}, header));
  column->addWidget(header);

  // One scrolling list: the fixed rows as its first row, then one row per recent conversation; only
  // the rows near the viewport have widgets, however many conversations there are.
  list_ = new VirtualList(panel_);
  list_->setObjectName(QStringLiteral("drawer-list"));
  setAccessibleRole(list_, QAccessible::List, QStringLiteral("Menu"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->setAutoFillBackground(false);
  list_->setEstimatedRowHeight(38);
  // The head begins as a hidden child of the drawer. It moves into a slot when the list asks
  // fillSlot() for row 0.
  head_ = new QWidget(this);
  head_->hide();
  auto* list = head_;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 12);
  rows->setSpacing(0);
  // Typing refilters the conversations already held in recents_; it fetches nothing.
  auto* search = new SearchPill(
      QStringLiteral("Search chats"),
      [this](const QString& text) {
        query_ = text;
        syncRecents();
      },
      QStringLiteral("drawer-search"), false, list);
  auto* searchBox = new QWidget(list);
  auto* searchLayout = new QVBoxLayout(searchBox);
  searchLayout->setContentsMargins(16, 16, 16, 8);
  searchLayout->addWidget(search);
  rows->addWidget(searchBox);

  // Created blank; syncToggle supplies its icon and label when open() calls it.
  auto* toggle = new DrawerRow(QString(), QString(), {}, list);
  toggle->setObjectName(QStringLiteral("theme-toggle"));
  // The visible label names the mode a tap leads to: while the app is dark, the row reads "Light
  // mode".
  auto syncToggle = [this, toggle] {
    const ThemeMode mode = container_.read(themeModeProvider);
    const bool dark = effectiveBrightness(mode) == Brightness::dark;
    toggle->setContent(dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"),
                       dark ? QStringLiteral("Light mode") : QStringLiteral("Dark mode"));
    // Read as the switch it is: "Dark mode", on or off.
    setAccessibleRole(toggle, QAccessible::CheckBox, QStringLiteral("Dark mode"));
    setAccessibleChecked(toggle, dark);
  };
  toggle->setOnTap([this, syncToggle] {
    Container& c = container_;
    // Goes by the brightness in effect, not the stored mode: if the system mode currently shows
    // dark, a tap stores light.
    const bool dark = effectiveBrightness(c.read(themeModeProvider)) == Brightness::dark;
    // The system mode is never chosen from here.
    fireAndLog(c.read(themeModeProvider.notifier())->set(dark ? ThemeMode::light : ThemeMode::dark),
               QStringLiteral("[drawer] theme change failed"));
    syncToggle();
  });
  rows->addWidget(toggle);
  for (const auto& d : AppNavDestination::main()) {
    auto* row = new DrawerRow(
        d.icon, d.label, [this, d] { d.path == u"/" ? goHome() : goTo(d.path); }, list);
    row->setObjectName(QStringLiteral("nav-") + d.label);
    // rows_ holds plain QWidget pointers because the header does not know DrawerRow. Only
    // DrawerRow objects may be added, since syncRows, syncRecents and badgeOf cast them back
    // without a check.
    rows_.append({d, row});
    rows->addWidget(row);
  }
  rows->addWidget(new SectionCaps(QStringLiteral("More"), QMargins(24, 16, 24, 8), 0.3, list));
  for (const auto& d : AppNavDestination::more()) {
    auto* row = new DrawerRow(
        d.icon, d.label, [this, d] { goTo(d.path); }, list);
    row->setObjectName(QStringLiteral("nav-") + d.label);
    rows_.append({d, row});
    rows->addWidget(row);
  }
  rows->addSpacing(8);
  rows->addWidget(new SectionCaps(QStringLiteral("Recents"), QMargins(24, 16, 24, 8), 0.3, list));
  // One line shared by the loader, the note and "Try again"; syncRecents decides which of them
  // show.
  note_ = new QWidget(list);
  auto* noteRow = new QHBoxLayout(note_);
  noteRow->setContentsMargins(24, 12, 24, 12);
  noteText_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::muted), 0, 0}, note_);
  noteText_->setObjectName(QStringLiteral("drawer-note"));
  loader_ = new VembaLoader(20, std::nullopt, note_);
  loader_->setObjectName(QStringLiteral("drawer-loader"));
  loader_->setAccessibleName(QStringLiteral("Loading your chats"));
  noteRow->addWidget(loader_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  noteRow->addWidget(noteText_, 1);
  retry_ = new TextAction(
      QStringLiteral("Try again"),
      [this] {
        // The callback is looked up at the time of the tap, and an empty one does nothing.
        if (auto retry = watcher_.read(drawerRecentsRetryProvider)) retry();
      },
      note_);
  noteRow->addWidget(retry_);
  rows->addWidget(note_);
  // The first function makes a blank slot and the second binds it to an index. The cast holds
  // because the list gets no other kind of row from here.
  list_->setRows([](int, QWidget* parent) -> QWidget* { return new DrawerSlot(parent); },
                 [this](QWidget* row, int index) { fillSlot(static_cast<DrawerSlot*>(row), index); });
  column->addWidget(list_, 1);

  auto* footer = new QWidget(panel_);
  auto* footerLayout = new QVBoxLayout(footer);
  footerLayout->setContentsMargins(16, 16, 16, 16);
  footerLayout->setSpacing(0);
  footerLayout->addWidget(new DrawerAccountCard(container_, [this] { close(); }, QPointer<QWidget>(shell_.data()), footer));
  footerLayout->addSpacing(12);
  auto* newChat = new InkPill(
      QStringLiteral("New chat"), [this] { goHome(); },
      [] {
        PillOptions o;
        o.icon = QStringLiteral("add");
        o.height = 44;
        o.fontSize = 14;
        o.padding = QMargins(20, 0, 20, 0);
        return o;
      }(),
      footer);
  newChat->setObjectName(QStringLiteral("new-chat"));
  footerLayout->addWidget(newChat);
  footerLayout->addSpacing(10);
  buildLine_ = new BuildLine(footer);
  footerLayout->addWidget(buildLine_);
  column->addWidget(footer);

  // Kept for open(). After that only a tap on the row refreshes it.
  syncToggle_ = syncToggle;
  syncRows();
}

// The recents are watched, so a change in them runs this again; the version is merely read along
// the way.
void AppDrawer::rebuild() {
  buildLine_->setVersion(watcher_.read(appVersionProvider));
  recents_ = watcher_.watch(drawerRecentsProvider);
  syncRecents();
}

// Brings badges, note and list in line with recents_ and query_. It runs after a change of either,
// and also when the location changes.
void AppDrawer::syncRecents() {
  int waiting = 0;
  for (const auto& c : recents_.items) waiting += c.status == RecentConversation::Status::waiting ? 1 : 0;
  // The count covers all recents, not just the matches, so searching does not alter the badge.
  for (auto& [d, w] : rows_) static_cast<DrawerRow*>(w)->setBadge(d.showsWaitingCount ? waiting : 0);
  matches_.clear();
  for (const auto& c : recents_.items)
    if (drawerSearchMatches(c.displayTitle(), c.lastMessage, query_)) matches_.append(c);
  const bool listed = !recents_.loading && !recents_.failed && !matches_.isEmpty();
  note_->setVisible(!listed);
  retry_->setVisible(recents_.failed);
  // A failure shows the text and "Try again", loading shows the loader alone, and an empty result
  // shows the text alone.
  loader_->setVisible(recents_.loading && !recents_.failed);
  // Asks relative to note_, because plain isVisible() would be false whenever the note or the
  // drawer is itself off screen.
  noteText_->setVisible(!loader_->isVisibleTo(note_));
  noteText_->setText(recents_.failed    ? QStringLiteral("Couldn't load your chats.")
                     : recents_.loading ? QString()
                                        : drawerEmptyNote(query_));
  // The head is always the first key, so row 0 is the head and row i is matches_[i - 1]. The "c:"
  // prefix keeps a conversation id from ever colliding with "head".
  QStringList keys{QStringLiteral("head")};
  if (listed)
    for (const auto& c : matches_) keys.append(QStringLiteral("c:") + c.id);
  list_->setKeys(keys);
  // The head's key is the same each time although its height changes when the note appears or
  // goes, so it is refreshed by name.
  list_->refreshRow(QStringLiteral("head"));
}

void AppDrawer::fillSlot(DrawerSlot* slot, int index) {
  if (index == 0) {
    slot->showHead(head_);
    return;
  }
  // Row 3 shows matches_[2]. The callbacks below capture copies, since matches_ is cleared on the
  // next sync while a slot may still hold them.
  const RecentConversation& c = matches_.at(index - 1);
  const QString thread = AppRoutes::thread(c.id);
  const bool active = location_ == thread || location_.startsWith(thread + u'/');
  slot->showRecent(
      c, active, [this, thread] { goTo(thread); },
      [this, c](QPoint at) { openActions(c.conversation.id.isEmpty() ? conversationOf(c) : c.conversation, at); });
}

// Carries just the id and title; used when a recent entry comes without a full conversation.
Conversation AppDrawer::conversationOf(const RecentConversation& c) {
  Conversation conversation;
  conversation.id = c.id;
  conversation.title = c.title;
  return conversation;
}

void AppDrawer::openActions(const Conversation& conversation, QPoint at) {
  const QString thread = AppRoutes::thread(conversation.id);
  // The deletion callback can run after the drawer has closed, so it checks this pointer before
  // touching anything.
  QPointer<AppDrawer> drawer(this);
  // Deleting the conversation on show leaves it for home; the drawer closes first.
  auto onDeleted = [drawer, thread] {
    if (!drawer) return;
    Router* router = Router::of(drawer->shell_ ? static_cast<QWidget*>(drawer->shell_.data()) : drawer.data());
    // Asks the router first, as it knows the page at the time of the deletion; location_ is the
    // fallback without one.
    const QString at = router ? router->path() : drawer->location_;
    // Deleting some other chat leaves both the page and the drawer as they are.
    if (at != thread && !at.startsWith(thread + u'/')) return;
    drawer->close();
    if (router) router->go(QStringLiteral("/"));
  };
  runFor(this, showConversationActions(this, conversation, onDeleted, at));
}

void AppDrawer::syncRows() {
  for (auto& [d, w] : rows_) static_cast<DrawerRow*>(w)->setActive(d.isActive(location_));
}

// Lets the page change under an open drawer. The destinations take their mark from syncRows, while
// conversations are compared with location_ in fillSlot, so the recents are synced too.
void AppDrawer::setLocation(const QString& location) {
  location_ = location;
  syncRows();
  syncRecents();
}

void AppDrawer::close() {
  // Back where the keyboard came from (the menu button), not wherever Qt would move it from a
  // closing drawer.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
    QWidget* back = returnFocus_;
    // The remembered widget may have been destroyed, hidden or be part of the drawer; the menu
    // button then takes its place.
    if (!back || !back->isVisible() || isAncestorOf(back))
      back = shell_ ? shell_->menuButton() : nullptr;
    if (back && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
  }
  // Mirrors the two ways open() attaches the drawer. Outside a layer, deleteLater is needed
  // because close() is often called from a handler of one of the drawer's own children.
  if (OverlayLayer* layer = OverlayLayer::of(this); layer && layer->contains(this))
    layer->remove(this);
  else
    deleteLater();
}

// True tells the caller that the back action was used up here.
bool AppDrawer::handleBack() {
  close();
  return true;
}

void AppDrawer::goTo(const QString& location) {
  // The router is looked up before closing, while the drawer is still attached and can serve as
  // the starting point if the shell is gone.
  Router* router = Router::of(shell_ ? static_cast<QWidget*>(shell_.data()) : this);
  close();
  if (!router) return;
  if (location == u"/") {
    router->go(location);
  } else if (router->path() != location) {
    fireAndLog(router->push(location), QStringLiteral("[drawer] push failed"));
  }
}

void AppDrawer::goHome() {
  // Started before navigating, so the fresh start is under way by the time home is shown.
  container_.read(homeFreshStartProvider.notifier())->start();
  goTo(QStringLiteral("/"));
}

// The drawer covers the whole area to dim it and catch clicks, while the panel takes at most 320
// at the left. In an area 280 wide the panel fills it.
void AppDrawer::layoutIn(const QRect& area) {
  setGeometry(area);
  panel_->setGeometry(0, 0, std::min(width, area.width()), area.height());
}

void AppDrawer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppPalette& palette = AppPalette::of(this);
  // Black at 82 of 255, about a third, over everything; the panel's own area is then painted
  // solid, as the panel does not fill its background itself.
  p.fillRect(rect(), QColor(0, 0, 0, 82));
  // The drawer is a solid page of its own: nothing of the page behind shows through it.
  p.fillRect(panel_->geometry(), palette.background);
  p.setPen(palette.hairline);
  p.drawLine(panel_->geometry().topRight(), panel_->geometry().bottomRight());
}

// Presses that the panel's children leave unaccepted also arrive here, mapped to the drawer, so
// the position decides: only one beside the panel closes it.
void AppDrawer::mousePressEvent(QMouseEvent* event) {
  if (!panel_->geometry().contains(event->position().toPoint())) close();
}

// Shows the installed version at once; AppDrawer::rebuild() later replaces it with the provider's
// value.
BuildLine::BuildLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("drawer-build-line"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  line_ = new PaletteText(compose(installedAppVersion(), AppConfig::envLabel()),
                          {dmSans(11), role(&AppPalette::muted), 0, 1, Qt::AlignHCenter}, this);
  layout->addWidget(line_);
}

// An unknown path gives 0, the same as a row without a badge.
int AppDrawer::badgeOf(const QString& path) const {
  for (const auto& [d, w] : rows_)
    if (d.path == path) return static_cast<DrawerRow*>(w)->badge();
  return 0;
}

// isHidden() looks at the note's own flag, so the answer does not depend on the drawer being on
// screen.
QString AppDrawer::note() const { return note_->isHidden() ? QString() : noteText_->text(); }

bool AppDrawer::showsLoader() const { return !note_->isHidden() && !loader_->isHidden(); }

QString BuildLine::text() const { return line_->text(); }

void BuildLine::setVersion(const std::optional<QString>& version) {
  line_->setText(compose(version, AppConfig::envLabel()));
}

// The application object's version is used only when no PackageInfo is registered. A registered
// one with a blank version gives no version at all, without falling back.
std::optional<QString> installedAppVersion() {
  if (const std::shared_ptr<PackageInfo> info = PlatformRegistry::global().find<PackageInfo>())
    return appVersionText(info->version(), info->buildNumber());
  return appVersionText(QCoreApplication::applicationVersion(), QString());
}

std::optional<QString> appVersionText(const QString& version, const QString& buildNumber) {
  if (version.trimmed().isEmpty()) return std::nullopt;
  const QString build = buildNumber.trimmed();
  return build.isEmpty() ? version.trimmed() : version.trimmed() + QStringLiteral(" (") + build + u')';
}

// "1.2.0 (42)" with the label "staging" gives "v1.2.0 (42) · staging", and with "prod" just
// "v1.2.0 (42)". Without a version on "prod" the line is empty.
QString BuildLine::compose(const std::optional<QString>& version, const QString& envLabel) {
  QStringList parts;
  if (version) parts.append(u'v' + *version);
  if (envLabel != u"prod") parts.append(envLabel);
  return parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace vemba

namespace vemba {

// A value wins over everything else: as long as a list is held, it is shown and neither flag is
// set, even if an error is present too. Without one, an error means failed and anything else means
// loading.
DrawerRecents drawerRecentsOf(const AsyncValue<QList<Conversation>>& list) {
  DrawerRecents r;
  if (!list.hasValue()) {
    r.failed = list.hasError();
    r.loading = !r.failed;
    return r;
  }
  for (const Conversation& c : *list.value()) {
    RecentConversation::Status status = RecentConversation::Status::idle;
    if (c.status == ConversationStatus::working) status = RecentConversation::Status::working;
    if (c.status == ConversationStatus::waiting) status = RecentConversation::Status::waiting;
    // The whole conversation goes along as the last field, so openActions can work on it without
    // looking it up again.
    r.items.append({c.id, c.title, c.lastMessage.value_or(QString()), status, c});
  }
  return r;
}

}  // namespace vemba
#include "moc_app_drawer.cpp"

namespace vemba {

// The lookup is inside the function, so it happens when the provider is evaluated and not during
// static initialisation.
const Provider<std::optional<QString>> appVersionProvider =
    Provider<std::optional<QString>>("appVersionProvider", [](Ref&) { return installedAppVersion(); });

}  // namespace vemba
