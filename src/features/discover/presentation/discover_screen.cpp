/*
 * Shows the discover feed and rebuilds everything below the search field on each change. Tab,
 * search, saved view, query and link each write a member and call rebuild(), which watches the
 * feed, updates the header buttons and fills a new slot_ through tabBar(), fillIdeas() and
 * openLinked(). Saving goes to the notifier instead, and its new state returns through the watcher
 * as another rebuild. The header and the search field stay outside slot_, so a rebuild while
 * typing does not destroy the field. A query outranks the saved view, which outranks the tab.
 */
#include "features/discover/presentation/discover_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "core/design/icons.h"
#include "core/navigation/page_refresh.h"
#include "core/network/connection_supervisor.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/chip_row.h"
#include "core/widgets/color_role.h"
#include "core/widgets/error_view.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_header.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/run_for.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/auth/presentation/widgets/page_scroll.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/discover/presentation/discover_notifier.h"
#include "features/discover/presentation/discover_try.h"

namespace vemba {

namespace {

const QString kShareCopied = QStringLiteral("Copied \u2014 paste it anywhere to share");

// The rounded box of an empty list, with the ask button when searching.
class DiscoverEmpty : public QWidget {
public:
  DiscoverEmpty(bool searching, std::function<void()> ask, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("discover-empty"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(8);
    const PaletteText::Style title{dmSans(15, 500), role(&AppPalette::ink), 1.3, 0, Qt::AlignHCenter};
    column->addWidget(new PaletteText(searching ? QStringLiteral("No ideas match that yet") : QStringLiteral("Nothing here yet"),
                                      title, this));
    // Without a search there is no text to ask about, so the box ends after its title and `ask` is
    // dropped unused.
    if (!searching) return;
    column->addWidget(new PaletteText(QStringLiteral("Vemba can still help \u2014 ask it directly."),
                                      {dmSans(12), role(&AppPalette::muted), 1.3, 0, Qt::AlignHCenter}, this));
    PillOptions pill;
    pill.expand = false;
    pill.height = 40;
    auto* askPill = new InkPill(QStringLiteral("Ask Vemba instead"), std::move(ask), pill, this);
    askPill->setObjectName(QStringLiteral("discover-ask-instead"));
    askPill->setAccessibleName(QStringLiteral("Ask Vemba instead"));
    column->addWidget(verticalGap(4, this));
    column->addWidget(askPill, 0, Qt::AlignHCenter);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const AppPalette& p = AppPalette::of(this);
    paintOutlinedBox(painter, QRectF(rect()), 20, p.card, p.hairline);
  }
};

}  // namespace

QString discoverIcon(const QString& name) {
  // Keyed by the names the page displays, so a renamed category falls back to auto_awesome, as
  // "For You" does. The map is built once, on the first call.
  static const QHash<QString, QString> icons{
      {QStringLiteral("Trending"), QStringLiteral("trending_up")},
      {QStringLiteral("Work"), QStringLiteral("work_outline")},
      {QStringLiteral("Home & Family"), QStringLiteral("home_outlined")},
      {QStringLiteral("Money"), QStringLiteral("account_balance_wallet_outlined")},
      {QStringLiteral("Health & Wellness"), QStringLiteral("favorite_border")},
      {QStringLiteral("Shopping"), QStringLiteral("shopping_bag_outlined")},
      {QStringLiteral("Social & Relationships"), QStringLiteral("people_outline")},
      {QStringLiteral("Travel"), QStringLiteral("flight")},
      {QStringLiteral("Productivity"), QStringLiteral("bolt")},
  };
  return icons.value(name, QStringLiteral("auto_awesome"));
}

// --- card ---

DiscoverIdeaCard::DiscoverIdeaCard(const DiscoverIdea& idea, bool saved, bool picked, Actions actions, QWidget* parent)
    : QWidget(parent), picked_(picked) {
  setObjectName(QStringLiteral("discover-idea-") + idea.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  top->addWidget(new IconGlyph(discoverIcon(idea.category), role(&AppPalette::primary), 14, this));
  // Stretch 1 takes the spare width and so pushes the picked mark to the right edge.
  top->addWidget(new PaletteText(idea.category, {dmSans(11, 500), role(&AppPalette::muted)}, this), 1);
  if (picked) {
    top->addWidget(new IconGlyph(QStringLiteral("auto_awesome"), role(&AppPalette::primary), 14, this));
    auto* mark = new PaletteText(QStringLiteral("Picked for you"), {dmSans(11, 500), role(&AppPalette::primary)}, this);
    mark->setObjectName(QStringLiteral("discover-picked"));
    top->addWidget(mark);
  }
  column->addLayout(top);
  column->addWidget(verticalGap(8, this));
  column->addWidget(new PaletteText(idea.headline, {dmSans(16, 500), role(&AppPalette::ink), 1.25, 0}, this));
  column->addWidget(verticalGap(4, this));
  column->addWidget(new PaletteText(idea.description, {dmSans(13), role(&AppPalette::muted), 1.35, 0}, this));
  // An empty example leaves out its gap too, so no hole remains between the description and the
  // buttons.
  if (!idea.example.isEmpty()) {
    QFont italic = dmSans(12);
    italic.setItalic(true);
    column->addWidget(verticalGap(6, this));
    column->addWidget(new PaletteText(idea.example, {italic, role(&AppPalette::muted, 0.8), 1.35, 0}, this));
  }
  column->addWidget(verticalGap(12, this));

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  PillOptions tryPill;
  tryPill.height = 36;
  tryPill.fontSize = 14;
  auto* tryButton = new InkPill(QStringLiteral("Try with Vemba"), actions.tryIt, tryPill, this);
  tryButton->setObjectName(QStringLiteral("discover-try-") + idea.id);
  tryButton->setAccessibleName(QStringLiteral("Try “") + idea.headline + QStringLiteral("” with Vemba"));
  bottom->addWidget(tryButton, 1);
  auto* save = new IconTap(saved ? QStringLiteral("bookmark_added") : QStringLiteral("bookmark_border"),
                           saved ? QStringLiteral("Remove “") + idea.headline + QStringLiteral("” from saved ideas")
                                 : QStringLiteral("Save “") + idea.headline + QStringLiteral("” for later"),
                           actions.save, this);
  save->setObjectName(QStringLiteral("discover-save-") + idea.id);
  save->setAccent(saved);
  bottom->addWidget(save);
  auto* shareButton =
      new IconTap(QStringLiteral("ios_share"), QStringLiteral("Share “") + idea.headline + QStringLiteral("”"), {}, this);
  // The share action needs the button itself as its anchor, so it is connected here and IconTap
  // gets an empty callback. The QPointer turns null if the button is destroyed, and
  // DiscoverScreen::share() accepts null.
  QPointer<IconTap> shareHandle(shareButton);
  connect(shareButton, &QAbstractButton::clicked, this, [share = actions.share, shareHandle] {
    if (share) share(shareHandle.data());
  });
  shareButton->setObjectName(QStringLiteral("discover-share-") + idea.id);
  bottom->addWidget(shareButton);
  column->addLayout(bottom);
}

void DiscoverIdeaCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const AppPalette& p = AppPalette::of(this);
  QColor border = picked_ ? p.primary : p.hairline;
  // A picked card gets the primary colour at 35 % opacity, made up for by a thicker line: 1.5 px,
  // not 1.
  if (picked_) border.setAlphaF(0.35);
  paintOutlinedBox(painter, QRectF(rect()), 22, p.card, border, picked_ ? 1.5 : 1);
}

// --- page ---

DiscoverScreen::DiscoverScreen(Container& container, Router* router, std::optional<QString> idea, QWidget* parent)
    : QWidget(parent),
      router_(router),
      watcher_(this, [this] { rebuild(); }, &container),
      idea_(std::move(idea)),
      linkPending_(idea_.has_value()),
      tab_(kForYouTab) {
  setObjectName(QStringLiteral("discover-screen"));
  reporter_ = container.read(discoverReporterProvider);
  // The callbacks below hold the container as a plain pointer, so it has to outlive the page.
  Container* box = &container;
  lifecycle_ = container.read(appLifecycleProvider)->changes().listen([box, alive = QPointer<QWidget>(this)](const AppLifecycleState& s) {
    // The window shown again: the feed may have changed meanwhile.
    if (alive && s == AppLifecycleState::resumed) box->invalidate(discoverProvider);
  });
  // Sent from the constructor, so one page reports one open, however often it is rebuilt.
  reporter_->report(DiscoverEvent{DiscoverEventKind::open, std::nullopt, std::nullopt});

  QVBoxLayout* column = scrollingColumn(this, pagePadding(this));
  QWidget* host = column->parentWidget();
  column->setSpacing(0);
  column_ = column;

  auto* actions = new QWidget(host);
  auto* actionsRow = new QHBoxLayout(actions);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->setSpacing(6);
  searchButton_ = new IconTap(QStringLiteral("search"), QStringLiteral("Search ideas"), [this] { toggleSearch(); }, actions);
  searchButton_->setObjectName(QStringLiteral("discover-search"));
  savedButton_ = new IconTap(QStringLiteral("bookmark_border"), QStringLiteral("Saved ideas"), [this] { toggleSaved(); }, actions);
  savedButton_->setObjectName(QStringLiteral("discover-saved"));
  actionsRow->addWidget(searchButton_);
  actionsRow->addWidget(savedButton_);

  PageHeaderOptions header;
  header.subtitle = QStringLiteral("Use cases inspired by Vemba users.");
  header.trailing = actions;
  column->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Discover"), header, host));
  column->addWidget(verticalGap(12, host));
  search_ = new SearchPill(QStringLiteral("Try “saving money” or “parents”…"), [this](const QString& text) { setQuery(text); },
                           QStringLiteral("discover-search-field"), false, host);
  search_->setVisible(false);
  column->addWidget(search_);

  // The notifier is read anew on each refresh. The provider is auto-disposed, so one kept from
  // here could be out of date.
  PageRefresh::set(this, [box] { fireAndLog(box->read(discoverProvider.notifier())->refresh(), QStringLiteral("discover refresh")); });
  // Has to come last: rebuild() uses column_, search_ and both header buttons without checking
  // them.
  watcher_.rebuildNow();
}

DiscoverScreen::~DiscoverScreen() { lifecycle_.cancel(); }

// There is no test for the tab already shown, so choosing it again reports the category and
// rebuilds once more.
void DiscoverScreen::selectTab(const QString& tab) {
  tab_ = tab;
  reporter_->report(DiscoverEvent{DiscoverEventKind::category, std::nullopt, tab});
  rebuild();
}

void DiscoverScreen::toggleSearch() {
  searching_ = !searching_;
  search_->setVisible(searching_);
  if (searching_) {
    search_->field()->setFocus();
  } else {
    // The field and query_ are both cleared, so the query is gone whether or not clearing the
    // field has already led to setQuery(). Closing the search thus returns to the tab or saved
    // view that was open before.
    search_->field()->clear();
    query_.clear();
  }
  rebuild();
}

void DiscoverScreen::toggleSaved() {
  // Neither tab_ nor the query is touched: leaving the saved view leads back to the earlier tab,
  // and during a search the results stay as they are.
  showingSaved_ = !showingSaved_;
  rebuild();
}

void DiscoverScreen::setQuery(const QString& query) {
  // The same text again would only throw away the cards and build equal ones.
  if (query == query_) return;
  query_ = query;
  // A search is reported at most once per page, when query() first returns three or more
  // characters, and without the text. `this->` is needed because the parameter hides the method of
  // the same name.
  if (!searchReported_ && this->query().size() >= 3) {
    searchReported_ = true;
    reporter_->report(DiscoverEvent{DiscoverEventKind::search, std::nullopt, std::nullopt});
  }
  rebuild();
}

void DiscoverScreen::openIdea(const std::optional<QString>& idea) {
  // The same link again does nothing. Another id sets linkPending_, and the rebuild opens that
  // idea now if the feed is there, or else once it has loaded.
  if (!idea || idea == idea_) return;
  idea_ = idea;
  linkPending_ = true;
  rebuild();
}

void DiscoverScreen::rebuild() {
  const AsyncValue<DiscoverFeed> feed = watcher_.watch(discoverProvider);
  // The try flow reads these; watching keeps them alive and loaded while the page shows.
  watcher_.watch(newChatProvider);
  watcher_.watch(appsProvider);

  // Counts saved ids, including those without an idea in the feed, so the tooltip can name more
  // than the saved view lists.
  const int savedCount = feed.hasValue() ? int(feed.value()->saved.size()) : 0;
  searchButton_->setSelected(searching_);
  searchButton_->setToolTip(searching_ ? QStringLiteral("Close search") : QStringLiteral("Search ideas"));
  searchButton_->setAccessibleName(searchButton_->toolTip());
  savedButton_->setSelected(showingSaved_);
  savedButton_->setAccent(showingSaved_);
  savedButton_->setToolTip(showingSaved_ ? QStringLiteral("Back to Discover feed")
                                         : QStringLiteral("Saved ideas, %1 saved").arg(savedCount));
  savedButton_->setAccessibleName(savedButton_->toolTip());

  if (slot_) {
    // A rebuild can start in the click of a chip inside this slot, so the slot must outlive that
    // handler and is deleted later. Hiding it at once keeps the old and the new content from
    // showing together.
    slot_->hide();
    slot_->deleteLater();
  }
  slot_ = new QWidget(column_->parentWidget());
  slot_->setObjectName(QStringLiteral("discover-content"));
  auto* column = new QVBoxLayout(slot_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Before the stretch the column ends with.
  column_->insertWidget(column_->indexOf(search_) + 1, slot_);
  // Filled again by fillIdeas(); it stays empty while loading, after an error and when no idea
  // matches.
  shown_.clear();

  // The value is asked for first, so a state holding both a feed and an error still shows the
  // ideas.
  if (feed.hasValue()) {
    // A search and the saved view ignore tab_, so the tabs are left out there.
    if (query().isEmpty() && !showingSaved_) {
      column->addWidget(verticalGap(12, slot_));
      column->addWidget(tabBar(*feed.value(), slot_));
    }
    fillIdeas(*feed.value(), column, slot_);
    // Called only with a feed at hand, so a pending link waits through loading and errors.
    openLinked(*feed.value());
  } else if (feed.hasError()) {
    column->addWidget(verticalGap(40, slot_));
    Container* box = &watcher_.container();
    column->addWidget(new ErrorView(feed.error(), [box] { box->invalidate(discoverProvider); }, slot_));
  } else {
    column->addWidget(verticalGap(64, slot_));
    column->addWidget(new LoadingView(slot_));
  }
  // Takes up the spare height, so that short content stays at the top.
  column->addStretch(1);
}

QWidget* DiscoverScreen::tabBar(const DiscoverFeed& feed, QWidget* parent) {
  const QStringList tabs = discoverTabs(feed);
  // The chip builder holds its own copy of the names and does not depend on this method's locals
  // or on the feed.
  const ChipRow row = chipRow(
      int(tabs.size()),
      [this, tabs](int i, QWidget* host) -> QWidget* {
        const QString name = tabs.at(i);
        const bool selected = name == tab_;
        auto* chip = new ChipPill(name, selected, [this, name] { selectTab(name); },
                                  new IconGlyph(discoverIcon(name), selected ? role(&AppPalette::card) : role(&AppPalette::ink), 13, nullptr),
                                  13, host);
        // The row scrolls sideways: every chip keeps its whole name.
        chip->setMinimumWidth(chip->sizeHint().width());
        chip->setObjectName(QStringLiteral("discover-tab-") + name);
        chip->setAccessibleName(name);
        return chip;
      },
      QStringLiteral("discover-tab-chips"), parent);
  row.scroll->setObjectName(QStringLiteral("discover-tabs"));
  row.scroll->setFocusPolicy(Qt::NoFocus);
  return row.scroll;
}

void DiscoverScreen::fillIdeas(const DiscoverFeed& feed, QVBoxLayout* column, QWidget* parent) {
  const bool searching = !query().isEmpty();
  // A search covers the whole feed, whatever tab or view is open; the saved view lists the ideas
  // in the order of the saved ids.
  const QList<DiscoverIdea> ideas =
      searching ? searchIdeas(feed, query()) : showingSaved_ ? savedIdeas(feed) : ideasOnTab(feed, tab_);
  column->addWidget(verticalGap(14, parent));
  if (showingSaved_ && !searching) {
    auto* note = new PaletteText(ideas.isEmpty() ? QStringLiteral("Nothing saved yet. Tap the bookmark on any idea.")
                                                 : QStringLiteral("Ideas you've saved for later."),
                                 {dmSans(12), role(&AppPalette::muted), 1.3, 0}, parent);
    note->setObjectName(QStringLiteral("discover-note"));
    column->addWidget(note);
    column->addWidget(verticalGap(10, parent));
  }
  if (ideas.isEmpty()) {
    // An empty saved view is already explained by the note above, so only a search or a tab gets
    // the box.
    if (searching || !showingSaved_) {
      Container* box = &watcher_.container();
      QPointer<DiscoverScreen> page(this);
      // Copied now, so the chat starts with the text this box was built for. On a tab it is empty,
      // but there DiscoverEmpty shows no ask button.
      const QString text = query();
      column->addWidget(new DiscoverEmpty(searching, [page, box, text] {
        if (page) fireAndLog(startDiscoverChat(page, *box, page->router_, text), QStringLiteral("discover ask"));
      }, parent));
    }
    return;
  }
  // Only the cards near the viewport are widgets: a feed of thousands scrolls as a few dozen.
  QList<bool> picked;
  picked.reserve(ideas.size());
  for (int i = 0; i < ideas.size(); ++i) {
    // The mark depends on the position in the plain tab list, so it is settled here and the row
    // builder only looks it up by index.
    picked.append(!searching && !showingSaved_ && isPickedForYou(feed, tab_, i));
    shown_.append(ideas[i].id);
  }
  auto* cards = new VirtualColumn(parent);
  cards->setObjectName(QStringLiteral("discover-cards"));
  cards->setSpacing(12);
  cards->setEstimatedRowHeight(180);
  // Rows are built as they come into view, after this method has returned, so the ideas, marks and
  // saved ids are captured by value. A changed saved mark therefore shows up through the next
  // rebuild, which makes a new column.
  cards->setRows([this, ideas, picked, saved = feed.saved](int i, QWidget* host) -> QWidget* {
    const DiscoverIdea& idea = ideas.at(i);
    DiscoverIdeaCard::Actions actions;
    // `idea` is a reference into the builder's list; the capture copies it, so the action does not
    // depend on that list.
    actions.tryIt = [this, idea] { tryIdea(idea); };
    actions.save = [this, id = idea.id] { toggleSave(id); };
    actions.share = [this, idea](QWidget* button) { share(idea, button); };
    return new DiscoverIdeaCard(idea, saved.contains(idea.id), picked.at(i), actions, host);
  });
  cards->setCount(int(ideas.size()));
  column->addWidget(cards);
}

void DiscoverScreen::openLinked(const DiscoverFeed& feed) {
  if (!linkPending_) return;
  // Cleared before the lookup: a link gets one try, on the first feed that arrives. An id missing
  // from that feed is dropped, and a later refresh does not suddenly open it.
  linkPending_ = false;
  const std::optional<DiscoverIdea> idea = idea_ ? feed.byId(*idea_) : std::nullopt;
  if (!idea) return;
  QPointer<DiscoverScreen> page(this);
  const DiscoverIdea found = *idea;
  // This runs inside rebuild(), possibly still in the constructor, so the idea is opened on a
  // later turn of the event loop. If the page is hidden or gone by then, nothing opens.
  QTimer::singleShot(0, this, [page, found] {
    if (page && page->isVisible()) page->tryIdea(found);
  });
}

void DiscoverScreen::tryIdea(const DiscoverIdea& idea) {
  fireAndLog(tryDiscoverIdea(this, watcher_.container(), router_, idea), QStringLiteral("discover try"));
}

void DiscoverScreen::toggleSave(const QString& id) {
  // No rebuild() is needed here: the notifier changes its state before the request, and again if a
  // failure is rolled back, and the watcher rebuilds the page each time.
  runFor(this, watcher_.read(discoverProvider.notifier())->toggleSave(id));
}

void DiscoverScreen::share(const DiscoverIdea& idea, QWidget* button) {
  reporter_->report(DiscoverEvent{DiscoverEventKind::share, idea.id, std::nullopt});
  std::optional<QRect> anchor;
  // The button's rectangle in the coordinates of its window. A button that is gone or has no size
  // gives no anchor, and the sharer is called without one.
  if (button && !button->size().isEmpty()) anchor = QRect(button->mapTo(window(), QPoint(0, 0)), button->size());
  DiscoverSharer sharer = watcher_.read(discoverSharerProvider);
  // The message relies on discoverSharerProvider putting the text on the clipboard; a sharer that
  // does something else needs other words.
  runFor(this, sharer(discoverShareText(idea), anchor), [this] { VembaToast::success(this, kShareCopied); });
}

// The optional `idea` query parameter becomes the page's link: /discover?idea=x tries to open idea
// x when the feed arrives, and without it the page just shows "For You".
Route discoverRoute() {
  Route r;
  r.pattern = QStringLiteral("/discover");
  r.kind = PageKind::noTransition;
  r.screen = [](const ScreenContext& c) -> QWidget* {
    return new DiscoverScreen(c.container(), &c.router, c.route.query(QStringLiteral("idea")));
  };
  return r;
}

}  // namespace vemba
#include "moc_discover_screen.cpp"
