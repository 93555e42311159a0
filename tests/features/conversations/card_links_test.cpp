/*
 * Follows a link from a card to the place it should open. A path that matches a route moves the
 * router there, an unknown path is dropped, and other URLs reach the overridden opener, which
 * records them in a list for the final check.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "core/container/container.h"
#include "core/navigation/router.h"
#include "core/platform/url_opener_provider.h"
#include "features/markdown/presentation/message_links.h"

namespace vemba {
namespace {

TEST(CardLinks, InAppLocationsArePushedOnlyWhenTheRouterKnowsThem) {
  RouterConfig config;
  Route home;
  home.pattern = QStringLiteral("/");
  home.screen = [](const ScreenContext&) { return new QWidget(); };
  Route app;
  app.pattern = QStringLiteral("/apps/:id");
  app.screen = [](const ScreenContext&) { return new QWidget(); };
  config.routes = {home, app};
  Router router(config);
  router.go(QStringLiteral("/"));
  EXPECT_TRUE(router.knows(QStringLiteral("/apps/gmail")));
  EXPECT_FALSE(router.knows(QStringLiteral("/nowhere/at/all")));
  EXPECT_FALSE(router.knows(QStringLiteral("//evil.example.com/x")));

  QStringList opened;
  // The lambda holds opened by reference, so the list is declared before the container and
  // outlives it.
  Container container({urlOpenerProvider.overrideWithValue(UrlOpener([&](QWidget*, QString url) -> QCoro::Task<bool> {
    opened.append(url);
    co_return true;
  }))});
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  container.attachTo(&window);
  router.view()->setParent(&window);
  // openCardUrl takes neither router nor container; this widget sits below the router's view and
  // the window the container is attached to.
  auto* context = new QWidget(router.view());
  window.show();

  openCardUrl(context, QStringLiteral("/nowhere/at/all"));
  QApplication::processEvents();
  EXPECT_EQ(router.location(), QStringLiteral("/"));
  openCardUrl(context, QStringLiteral("/apps/gmail"));
  QApplication::processEvents();
  EXPECT_EQ(router.location(), QStringLiteral("/apps/gmail"));
  // The double slash makes this a scheme-relative URL with a host, not an in-app path.
  openCardUrl(context, QStringLiteral("//evil.example.com/x"));
  openCardUrl(context, QStringLiteral("https://connect.example.com/a"));
  QApplication::processEvents();
  // Anything but an in-app location goes to the link opener, which applies the outside-link rules.
  EXPECT_EQ(opened,
            (QStringList{QStringLiteral("//evil.example.com/x"), QStringLiteral("https://connect.example.com/a")}));
}

}  // namespace
}  // namespace vemba
