/*
 * Turns a location into a stack of pages and shows the top one. resolve() runs the redirects in a
 * loop over pagesFor(), which matches the path against the route table; go(), push() and pop()
 * then change stack_, call sync() to build and show the top page, and tell the observers before
 * the signal goes out. Pages are built late: sync() does nothing until the view has a parent, and
 * a lower page gets its widget when it first comes to the top. RouterView holds the stacked
 * widgets and passes back and refresh input on.
 */
#include "core/navigation/router.h"
#include "core/navigation/page_refresh.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/ui/after_first_frame.h"
#include "core/ui/overlay_layer.h"
#include "core/widgets/go_back.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

QList<QPointer<Router>>& liveRouters() {
  static QList<QPointer<Router>> routers;
  return routers;
}

// Empty parts are dropped, so "/apps/" and "/apps" give the same segments and "/" gives none.
QStringList segmentsOf(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

// Matches `route` (and then its children) against the segments from `at`; fills `chain` with the
// routes from the outermost down to the one that consumed the whole path.
struct MatchStep {
  const Route* route;
  QString pattern;  // full pattern
  QString path;     // matched location up to this route
};

// Takes one route level per call and succeeds only when the whole path is used up. With "/c"
// holding a child ":id", "/c/a%20b" gives "c" to the first level and "a%20b" to the second: the
// chain is "/c", "/c/:id", and id is decoded to "a b" while the step's path stays encoded.
bool matchRoute(const Route& route, const QStringList& segs, int at, const QString& parentPattern,
                const QString& parentPath, QHash<QString, QString>& params, std::vector<MatchStep>& chain) {
  const QStringList own = segmentsOf(route.pattern);
  if (at + own.size() > segs.size()) return false;
  QHash<QString, QString> found;
  for (int i = 0; i < own.size(); ++i) {
    const QString& p = own[i];
    const QString& s = segs[at + i];
    if (p.startsWith(u':')) {
      found.insert(p.mid(1), QUrl::fromPercentEncoding(s.toUtf8()));
    } else if (p != s) {
      return false;
    }
  }
  QString pattern = parentPattern;
  QString path = parentPath;
  for (int i = 0; i < own.size(); ++i) {
    pattern += u'/' + own[i];
    path += u'/' + segs[at + i];
  }
  if (own.isEmpty() && pattern.isEmpty()) {
    pattern = QStringLiteral("/");
    path = QStringLiteral("/");
  }
  const int next = at + int(own.size());
  chain.push_back(
      {&route, pattern.isEmpty() ? QStringLiteral("/") : pattern, path.isEmpty() ? QStringLiteral("/") : path});
  if (next == segs.size()) {
    params.insert(found);
    return true;
  }
  // The root's "/" becomes an empty base, or its child "apps" would end up as "//apps".
  const QString base = pattern == QStringLiteral("/") ? QString() : pattern;
  const QString basePath = path == QStringLiteral("/") ? QString() : path;
  for (const Route& child : route.children) {
    // Each child gets its own copy, so parameters from a failed branch don't reach the result. The
    // first child to use up the path wins, which makes the order of children matter.
    QHash<QString, QString> childParams = params;
    childParams.insert(found);
    const std::size_t depth = chain.size();
    if (matchRoute(child, segs, next, base, basePath, childParams, chain)) {
      params = childParams;
      return true;
    }
    chain.resize(depth);
  }
  chain.pop_back();
  return false;
}

// The surface of a pushed page: the page background behind its screen.
class PageSurface : public QWidget {
public:
  explicit PageSurface(QWidget* screen) : screen_(screen) {
    setObjectName(QStringLiteral("page-surface"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
  }
  QWidget* screen() const { return screen_; }

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::of(this).background); }

private:
  QPointer<QWidget> screen_;
};

// The widget in the stack may be a PageSurface around the screen, so it is unwrapped first.
// LocatedScreen is not a QWidget, hence the cast across to it; a screen that does not implement it
// gives null.
LocatedScreen* locatedScreenOf(QWidget* page) {
  if (auto* surface = dynamic_cast<PageSurface*>(page)) page = surface->screen();
  return dynamic_cast<LocatedScreen*>(page);
}

}  // namespace

std::optional<QString> RouteState::query(const QString& name) const {
  if (!queryItems.hasQueryItem(name)) return std::nullopt;
  // Read still encoded, so that a real plus can be told from a space: "a+b%2Bc" becomes "a b%2Bc"
  // and then "a b+c". Decoding first would turn both into spaces.
  QString raw = queryItems.queryItemValue(name, QUrl::FullyEncoded);
  raw.replace(u'+', u' ');
  return QUrl::fromPercentEncoding(raw.toUtf8());
}

Router::Router(RouterConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {
  liveRouters().append(this);
  // goBack() of any page goes through the router of its window.
  setGoBackRouter([](QWidget* context, const QString& fallback) {
    // Looked up per call: each router sets this callback again, and a captured router would
    // receive the pages of other windows too.
    Router* router = Router::of(context);
    if (!router) return false;
    if (router->canPop())
      router->pop();
    else
      router->go(fallback);
    return true;
  });
  for (auto& observer : config_.observers) addObserver(observer);
  go(config_.initialLocation);
}

// Pushes still awaited complete with nothing. The view's pointer is cleared by hand because a
// QPointer resets only in ~QObject, after this body, and the view could still call the router
// while it is being deleted.
Router::~Router() {
  liveRouters().removeAll(this);
  liveRouters().removeAll(nullptr);
  for (auto& entry : stack_) finish(entry, std::nullopt);
  if (view_) {
    view_->router_ = nullptr;
    delete view_.data();
  }
}

// Ancestors come first. A widget that is not under a RouterView falls back to a live router whose
// view shares its top-level window.
Router* Router::of(const QWidget* widget) {
  if (!widget) return nullptr;
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* view = qobject_cast<const RouterView*>(w)) return view->router();
  const QWidget* window = widget->window();
  for (const auto& router : liveRouters())
    if (router && router->view_ && router->view_->window() == window) return router;
  return nullptr;
}

Container& Router::container() const {
  if (config_.container) return *config_.container;
  return Container::of(view_.data());
}

Container& ScreenContext::container() const { return router.container(); }

bool Router::knows(const QString& location) const {
  // QUrl would read "//x/y" as host x with path "/y", so a location needs exactly one leading
  // slash.
  if (!location.startsWith(QLatin1Char('/')) || location.startsWith(QStringLiteral("//"))) return false;
  QString error;
  std::optional<QString> routeRedirect;
  return !pagesFor(location, &error, &routeRedirect).empty() || routeRedirect.has_value();
}

// Gives the pages from outermost to innermost, or an empty list with *error set when nothing
// matched or *routeRedirect set when a matched route redirects. A match without any screen gives
// an empty list and sets neither.
std::vector<Router::Entry> Router::pagesFor(const QString& location, QString* error,
                                            std::optional<QString>* routeRedirect) const {
  const QUrl url(location);
  // Split while still encoded, so an encoded slash stays inside its segment: "/c/a%2Fb" has two
  // segments, and a parameter matching the second becomes "a/b".
  const QString path = url.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : url.path(QUrl::FullyEncoded);
  const QStringList segs = segmentsOf(path);
  std::vector<MatchStep> chain;
  QHash<QString, QString> params;
  bool inShell = false;
  bool matched = false;
  for (const Route& route : config_.routes) {
    chain.clear();
    params.clear();
    if (matchRoute(route, segs, 0, QString(), QString(), params, chain)) {
      matched = true;
      break;
    }
  }
  if (!matched && config_.shell) {
    for (const Route& route : config_.shell->routes) {
      chain.clear();
      params.clear();
      if (matchRoute(route, segs, 0, QString(), QString(), params, chain)) {
        matched = inShell = true;
        break;
      }
    }
  }
  std::vector<Entry> pages;
  if (!matched) {
    *error = QStringLiteral("no routes for location: ") + location;
    return pages;
  }
  for (const MatchStep& step : chain) {
    // A redirect on any matched level counts, so a parent's redirectTo also catches the locations
    // of its children.
    if (step.route->redirectTo) {
      *routeRedirect = step.route->redirectTo;
      return {};
    }
  }
  for (const MatchStep& step : chain) {
    if (!step.route->screen) continue;
    const bool last = &step == &chain.back();
    Entry e;
    e.route = step.route;
    e.inShell = inShell && !step.route->onRoot;
    // A parent page below a nested one stands for its own location (popping leads there).
    e.state.uri = last ? location : step.path;
    e.state.path = step.path;
    e.state.pattern = step.pattern;
    e.state.params = params;
    e.state.queryItems = QUrlQuery(url.query(QUrl::FullyEncoded));
    // Computed last, since a pageKey function may read the other fields. The default leaves the
    // query out, so "/c/1" and "/c/1?at=start" share a key.
    e.state.pageKey = step.route->pageKey ? step.route->pageKey(e.state) : step.path;
    pages.push_back(std::move(e));
  }
  return pages;
}

// Follows redirects until the location settles. The list is never empty, which push() relies on:
// with nothing to show it holds an entry without a route, which buildWidget() turns into the error
// page.
Router::Resolved Router::resolve(const QString& requested) {
  QString location = requested.isEmpty() ? QStringLiteral("/") : requested;
  QStringList seen;
  for (int hop = 0;; ++hop) {
    // With a limit of 5, five redirects are followed and a sixth ends here. A repeated location
    // ends sooner: "/a" to "/b" to "/a" stops on the third pass.
    if (hop > config_.redirectLimit || seen.contains(location)) {
      Entry e;
      e.state.uri = e.state.path = location;
      e.error = QStringLiteral("redirect loop: ") + seen.join(QStringLiteral(" => "));
      std::vector<Entry> pages;
      pages.push_back(std::move(e));
      return {location, std::move(pages)};
    }
    seen.append(location);
    QString error;
    std::optional<QString> routeRedirect;
    std::vector<Entry> pages = pagesFor(location, &error, &routeRedirect);
    if (config_.redirect) {
      // The configured redirect runs before a route's own and for unmatched locations too; when
      // there are no pages it sees just the uri, path and query.
      RouteState probe;
      const QUrl url(location);
      probe.uri = location;
      probe.path = url.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : url.path(QUrl::FullyEncoded);
      probe.queryItems = QUrlQuery(url.query(QUrl::FullyEncoded));
      if (!pages.empty()) probe = pages.back().state;
      if (std::optional<QString> next = config_.redirect(probe); next && *next != location) {
        location = *next;
        continue;
      }
    }
    if (routeRedirect) {
      location = *routeRedirect;
      continue;
    }
    if (pages.empty()) {
      Entry e;
      e.state.uri = location;
      e.state.path = QUrl(location).path();
      e.error = error;
      pages.push_back(std::move(e));
    }
    return {location, std::move(pages)};
  }
}

void Router::go(const QString& location) {
  Resolved resolved = resolve(location);
  std::vector<Entry> next = std::move(resolved.pages);
  std::vector<RouteState> added, removed;
  // An open page with the same key keeps its widget (and so its state).
  std::size_t kept = 0;
  std::vector<std::pair<QPointer<QWidget>, RouteState>> moved;
  // Only an unbroken run from the bottom is kept: going from "/c/1" to "/c/2" above a shared "/"
  // page keeps "/" and replaces the other. Error pages have no route and pushed pages have a
  // result to complete, so neither is kept.
  while (kept < next.size() && kept < stack_.size() && stack_[kept].route && stack_[kept].route == next[kept].route &&
         stack_[kept].state.pageKey == next[kept].state.pageKey && !stack_[kept].result) {
    next[kept].widget = stack_[kept].widget;
    if (next[kept].widget && next[kept].state.uri != stack_[kept].state.uri)
      moved.emplace_back(next[kept].widget, next[kept].state);
    ++kept;
  }
  for (std::size_t i = kept; i < stack_.size(); ++i) {
    removed.push_back(stack_[i].state);
    finish(stack_[i], std::nullopt);
    // Deferred, because go() may be called from inside the page it removes, as the error page's
    // Home button does.
    if (stack_[i].widget) stack_[i].widget->deleteLater();
  }
  for (std::size_t i = kept; i < next.size(); ++i) added.push_back(next[i].state);
  stack_ = std::move(next);
  sync();
  // A kept page learns its new location (a new query), which it would otherwise never see.
  for (auto& [page, state] : moved)
    if (LocatedScreen* screen = locatedScreenOf(page)) screen->locationChanged(state);
  for (const auto& s : removed)
    for (auto* o : observers_) o->didRemove(s);
  for (const auto& s : added)
    for (auto* o : observers_) o->didPush(s);
  tellShown();
  emit locationChanged(this->location());
}

// Stacks just the innermost page of the location, without its parents. A QCoro task starts at
// once, so the page is in place before the caller awaits the result.
QCoro::Task<std::optional<QVariant>> Router::push(QString location) {
  Resolved resolved = resolve(location);
  Entry top = std::move(resolved.pages.back());
  // Every push is a page of its own, even for a location already open.
  top.state.pageKey += QStringLiteral("#p") + QString::number(++pushCount_);
  auto result = std::make_shared<Completer<std::optional<QVariant>>>();
  top.result = result;
  const RouteState state = top.state;
  stack_.push_back(std::move(top));
  sync();
  for (auto* o : observers_) o->didPush(state);
  tellShown();
  emit locationChanged(this->location());
  co_return co_await result->future();
}

void Router::pop(const QVariant& result) {
  if (!canPop()) return;
  Entry top = std::move(stack_.back());
  stack_.pop_back();
  // pop() without a value completes the push with an invalid QVariant, while go() and the
  // destructor complete it with nullopt, so a caller can tell them apart.
  finish(top, result);
  if (top.widget) top.widget->deleteLater();
  // The uncovered page may never have been shown, like the parent in a nested location, and is
  // then built here.
  sync();
  for (auto* o : observers_) o->didPop(top.state);
  tellShown();
  emit locationChanged(location());
}

// Compares page keys, so a new query on a kept page is not announced. The key is stored before the
// observers run, so one that navigates is compared with the new page.
void Router::tellShown() {
  if (stack_.empty() || shownKey_ == stack_.back().state.pageKey) return;
  shownKey_ = stack_.back().state.pageKey;
  const RouteState top = stack_.back().state;
  for (auto* o : observers_) o->didShow(top);
}

bool Router::canPop() const { return stack_.size() > 1; }

QString Router::location() const { return stack_.empty() ? QString() : stack_.back().state.uri; }

QString Router::path() const { return stack_.empty() ? QString() : QUrl(stack_.back().state.uri).path(); }

QList<RouteState> Router::stack() const {
  QList<RouteState> states;
  for (const auto& e : stack_) states.append(e.state);
  return states;
}

// Calls go() only when the redirects now lead elsewhere; otherwise the stack, pushed pages
// included, stays as it is.
void Router::refresh() {
  if (stack_.empty() || !config_.redirect) return;
  const QString current = location();
  Resolved resolved = resolve(current);
  if (resolved.location != current) go(resolved.location);
}

void Router::addObserver(RouteObserver* observer) { observers_.append(observer); }
void Router::removeObserver(RouteObserver* observer) { observers_.removeAll(observer); }

// observers_ is the list to notify and ownedObservers_ holds the ownership, so removeObserver()
// stops the calls but the router keeps its share until it is destroyed.
void Router::addObserver(std::shared_ptr<RouteObserver> observer) {
  if (!observer) return;
  observers_.append(observer.get());
  ownedObservers_.push_back(std::move(observer));
}

// The view starts without a parent; placing it later sends the ParentChange that runs sync(). If
// its parent has deleted it, the weak pointer is null and a new view is made.
RouterView* Router::view() {
  if (!view_) {
    view_ = new RouterView(this);
    sync();
  }
  return view_;
}

QWidget* Router::currentPage() const { return stack_.empty() ? nullptr : stack_.back().widget.data(); }

// Asks the overlays from the last entry to the first. False means nothing took the input, and
// eventFilter() then lets it go on to the widget.
bool Router::back() {
  if (view_) {
    if (OverlayLayer* layer = OverlayLayer::of(view_)) {
      const auto entries = layer->entries();
      for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if ((*it)->handleBack()) return true;
    }
  }
  if (!canPop()) return false;
  pop();
  return true;
}

void Router::finish(Entry& entry, const std::optional<QVariant>& result) {
  if (entry.result) {
    entry.result->complete(result);
    entry.result.reset();
  }
}

void Router::buildWidget(Entry& entry) {
  if (entry.widget || !view_) return;
  QWidget* parent = entry.inShell ? static_cast<QWidget*>(view_->shellNavigator_) : view_->root_;
  QWidget* page = nullptr;
  if (!entry.route) {
    page = new RouterErrorPage(entry.state.uri, entry.error);
  } else {
    // The context refers to the state inside stack_, whose entries move or go as the stack
    // changes, so a screen must copy what it needs after its constructor.
    QWidget* screen = entry.route->screen(
        ScreenContext{entry.state, *this, entry.route->kind == PageKind::pushed ? nullptr : parent});
    page = entry.route->kind == PageKind::pushed ? new PageSurface(screen) : screen;
  }
  page->setProperty(kPageNameProperty, entry.state.pattern);
  page->setParent(parent);
  entry.widget = page;
}

void Router::sync() {
  // Pages are built once the view sits in its window, where they find the container.
  if (!view_ || !view_->parentWidget() || stack_.empty()) return;
  Entry& top = stack_.back();
  if (top.inShell && !view_->shellFrame_ && config_.shell) {
    view_->shellFrame_ = config_.shell->frame(view_->shellNavigator_, container(), view_->root_);
    view_->root_->addWidget(view_->shellFrame_);
  }
  buildWidget(top);
  if (top.inShell && config_.shell && view_->shellFrame_) config_.shell->update(view_->shellFrame_, top.state);
  view_->showPage(top.widget, top.inShell);
}

RouterView::RouterView(Router* router, QWidget* parent) : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("router-view"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  root_ = new QStackedWidget(this);
  root_->setObjectName(QStringLiteral("root"));
  layout->addWidget(root_);
  shellNavigator_ = new QStackedWidget();
  shellNavigator_->setObjectName(QStringLiteral("shell-navigator"));
  // Installed on the application because a press goes to the focused widget or the one under the
  // pointer, seldom to this view itself.
  qApp->installEventFilter(this);
}

RouterView::~RouterView() {
  // The navigator belongs to the shell frame once there is one.
  if (!shellFrame_) delete shellNavigator_;
}

// A page is added once and stays in its navigator until it is deleted. A shell page needs two
// switches: the page within the navigator, then the frame within root_.
void RouterView::showPage(QWidget* page, bool inShell) {
  if (!page) return;
  if (inShell) {
    if (shellNavigator_->indexOf(page) < 0) shellNavigator_->addWidget(page);
    shellNavigator_->setCurrentWidget(page);
    root_->setCurrentWidget(shellFrame_);
  } else {
    if (root_->indexOf(page) < 0) root_->addWidget(page);
    root_->setCurrentWidget(page);
  }
}

void RouterView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppPalette::of(this).background); }

void RouterView::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void RouterView::changeEvent(QEvent* event) {
  // Pages are built once the view sits in a window (where the container is found).
  if (event->type() == QEvent::ParentChange && router_) router_->sync();
  QWidget::changeEvent(event);
}

bool RouterView::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::MouseButtonPress) || !watched->isWidgetType() || !router_)
    return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != window()) return false;
  bool wanted = false;
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Refresh) || (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier)) {
      // Keys typed in a sheet or the drawer do not refresh the page under it.
      for (QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<OverlayEntry*>(w)) return false;
      return PageRefresh::run(router_->currentPage(), widget);
    }
    wanted = (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) ||
             (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier) || key->key() == Qt::Key_Back;
  } else {
    wanted = static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
  }
  if (!wanted) return false;
  return router_->back();
}

RouterErrorPage::RouterErrorPage(const QString& location, const QString& error, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("router-error-page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 32, 32, 32);
  layout->addStretch(1);
  layout->addWidget(new PaletteText(QStringLiteral("Page Not Found"),
                                    {dmSans(20, 500), role(&AppPalette::ink), 1.3, 0, Qt::AlignHCenter}, this));
  layout->addSpacing(8);
  // The error is empty when a route matched but had no screen; the location is shown then.
  auto* detail = new PaletteText(error.isEmpty() ? location : error,
                                 {dmSans(13), role(&AppPalette::muted), 1.4, 0, Qt::AlignHCenter}, this);
  detail->setObjectName(QStringLiteral("router-error"));
  layout->addWidget(detail);
  layout->addSpacing(16);
  auto* home = new InkPill(QStringLiteral("Home"), [this] {
    if (Router* router = Router::of(this)) router->go(QStringLiteral("/"));
  });
  home->setParent(this);
  layout->addWidget(home, 0, Qt::AlignHCenter);
  layout->addStretch(1);
}

}  // namespace vemba
#include "moc_router.cpp"
