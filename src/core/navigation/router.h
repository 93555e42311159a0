#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"

class QStackedWidget;

namespace vemba {

// What a page is built from: the location and what the route table matched in it.
struct RouteState {
  QString uri;                     // the full location, with its query ("/c/abc?at=start")
  QString path;                    // the matched location, without query ("/c/abc")
  QString pattern;                 // the route's full path pattern ("/c/:id"), the page's name
  QString pageKey;                 // the page's identity: an open page with the same key keeps its widget
  QHash<QString, QString> params;  // path parameters, percent-decoded
  QUrlQuery queryItems;

  QString param(const QString& name) const { return params.value(name); }
  // A query value, fully decoded ("+" is a space); absent when missing.
  std::optional<QString> query(const QString& name) const;
};

enum class PageKind {
  noTransition,     // shown at once
  pushed,           // detail page, painted on the page background (_PageSurface)
  platformDefault,  // the router's own page for a route that only gives a screen
};

class Container;
class Router;

// What a screen is built with: its location, and the window's router and container, so that it reads
// and watches what it shows from its constructor on.
struct ScreenContext {
  const RouteState& route;
  Router& router;
  // Where the page will sit (null when the router wraps it). Under the app's style sheet a built widget
  // that moves to another parent is polished again with all it holds: a screen made in its place is not.
  QWidget* parent = nullptr;
  Container& container() const;
};

using ScreenFactory = std::function<QWidget*(const ScreenContext&)>;

struct Route {
  QString pattern;  // absolute at the top ("/apps"), relative below ("whatsapp", ":slug")
  ScreenFactory screen;
  PageKind kind = PageKind::platformDefault;
  // Where the route always leads instead (a route without a screen).
  std::optional<QString> redirectTo;
  // The page key from the match; default: the matched location.
  std::function<QString(const RouteState&)> pageKey;
  // Shown on the root navigator even when declared inside the shell: it covers the shell.
  bool onRoot = false;
  bool fullscreenDialog = false;
  QList<Route> children;
};

// A frame around every page of its routes; the frame holds the shell's own navigator.
struct ShellRoute {
  // Builds the frame once around the navigator widget, as a child of `parent`, with the container its
  // screens are built with.
  std::function<QWidget*(QWidget* navigator, Container& container, QWidget* parent)> frame;
  // Tells the frame the state of the shell page now shown.
  std::function<void(QWidget* frame, const RouteState&)> update;
  QList<Route> routes;
};

// Told of every page the router shows or takes away (the analytics screen observer reports `pattern`).
class RouteObserver {
public:
  virtual ~RouteObserver() = default;
  virtual void didPush(const RouteState& /*page*/) {}
  virtual void didPop(const RouteState& /*popped*/) {}
  virtual void didRemove(const RouteState& /*removed*/) {}
  // The top page is now another one (pushed, replacing others, or uncovered by a pop); once per change.
  virtual void didShow(const RouteState& /*top*/) {}
};

// A screen that takes a new location in place. go() keeps an open page whose key stays the same (a
// new query on the same page) and tells its screen the new state instead of building it again.
class LocatedScreen {
public:
  virtual ~LocatedScreen() = default;
  virtual void locationChanged(const RouteState& state) = 0;
};

// Runs before every navigation and on refresh: a location to go to instead, or nothing to stay.
using RouteRedirect = std::function<std::optional<QString>(const RouteState&)>;

struct RouterConfig {
  QList<Route> routes;  // matched first, in order
  std::optional<ShellRoute> shell;
  RouteRedirect redirect;
  QString initialLocation = QStringLiteral("/");
  int redirectLimit = 5;
  // Observers told from the first page on; the router keeps them.
  std::vector<std::shared_ptr<RouteObserver>> observers;
  // The container screens are built with; without one, the container of the window the view sits in.
  Container* container = nullptr;
};

class RouterView;

// The one place that decides which page the window shows. A stack of pages, each on the root
// navigator (covering the window) or on the shell's navigator (inside the shell's frame).
class Router : public QObject {
  Q_OBJECT

public:
  explicit Router(RouterConfig config, QObject* parent = nullptr);
  ~Router() override;

  // The router of the window that holds `widget` (through the container's routerProvider or the
  // nearest RouterView), or nullptr.
  static Router* of(const QWidget* widget);

  // Replaces the whole stack with the pages of `location`.
  void go(const QString& location);
  // Adds the page of `location` on top; completes with the value it is popped with (nothing when it is
  // removed some other way).
  QCoro::Task<std::optional<QVariant>> push(QString location);
  // Takes the top page away with `result`; does nothing when it is the only page.
  void pop(const QVariant& result = {});
  bool canPop() const;
  // Whether some route matches the location (redirects are not run).
  bool knows(const QString& location) const;
  // The full location of the top page, and its path.
  QString location() const;
  QString path() const;
  // The states of the stack, bottom first.
  QList<RouteState> stack() const;
  // Runs the redirect again for the current location (the session or access changed).
  void refresh();

  void addObserver(RouteObserver* observer);
  void removeObserver(RouteObserver* observer);
  // An observer the router keeps for its own lifetime.
  void addObserver(std::shared_ptr<RouteObserver> observer);

  // The widget that shows the pages; the root view embeds it. Created on first use, owned by its parent.
  RouterView* view();
  // The widget of the top page (built when the view is placed).
  QWidget* currentPage() const;

  // Back from the keyboard or the mouse: closes the top overlay that takes it, else pops.
  bool back();

  // The container its screens are built with (see RouterConfig::container).
  Container& container() const;

signals:
  void locationChanged(const QString& location);

private:
  friend class RouterView;
  struct Entry {
    RouteState state;
    const Route* route = nullptr;  // nullptr: the built-in error page
    bool inShell = false;
    QString error;
    QPointer<QWidget> widget;
    std::shared_ptr<Completer<std::optional<QVariant>>> result;
  };
  struct Resolved {
    QString location;
    std::vector<Entry> pages;
  };

  Resolved resolve(const QString& location);
  std::vector<Entry> pagesFor(const QString& location, QString* error, std::optional<QString>* routeRedirect) const;
  void finish(Entry& entry, const std::optional<QVariant>& result);
  void sync();
  void buildWidget(Entry& entry);
  void tellShown();

  RouterConfig config_;
  std::vector<Entry> stack_;
  QList<RouteObserver*> observers_;
  std::vector<std::shared_ptr<RouteObserver>> ownedObservers_;
  QPointer<RouterView> view_;
  quint64 pushCount_ = 0;
  std::optional<QString> shownKey_;
};

// Shows the router's top page: a root page over the whole area, or the shell frame with the shell's
// navigator on its page.
class RouterView : public QWidget {
  Q_OBJECT

public:
  explicit RouterView(Router* router, QWidget* parent = nullptr);
  ~RouterView() override;
  Router* router() const { return router_; }
  QStackedWidget* shellNavigator() const { return shellNavigator_; }
  QWidget* shellFrame() const { return shellFrame_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  friend class Router;
  void showPage(QWidget* page, bool inShell);

  QPointer<Router> router_;
  QStackedWidget* root_ = nullptr;
  QStackedWidget* shellNavigator_ = nullptr;
  QWidget* shellFrame_ = nullptr;
};

// The page of a location no route matches (and of a redirect loop).
class RouterErrorPage : public QWidget {
  Q_OBJECT
public:
  RouterErrorPage(const QString& location, const QString& error, QWidget* parent = nullptr);
};

}  // namespace vemba
