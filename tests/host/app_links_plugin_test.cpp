/*
 * Checks that links delivered while no handler is set are held and passed on in order once one is,
 * apart from the initial link.
 */
#include "plugins/app_links_plugin.h"

#include <gtest/gtest.h>

namespace vemba {

TEST(AppLinksPlugin, LinksThatArriveBeforeAnyoneListensAreKeptInOrder) {
  AppLinksPlugin links(QUrl("vemba://home"));
  EXPECT_EQ(links.initialLink(), QUrl("vemba://home"));
  links.deliver(QUrl("vemba://thread/a"));
  links.deliver(QUrl("vemba://thread/b"));

  QList<QUrl> seen;
  links.setLinkHandler([&](const QUrl& url) { seen.append(url); });
  links.deliver(QUrl("vemba://thread/c"));
  EXPECT_EQ(seen, QList<QUrl>({QUrl("vemba://thread/a"), QUrl("vemba://thread/b"), QUrl("vemba://thread/c")}));

  // Clearing the handler holds the fourth link, so seen stays at 3.
  links.setLinkHandler({});
  links.deliver(QUrl("vemba://thread/d"));
  EXPECT_EQ(seen.size(), 3);
  links.setLinkHandler([&](const QUrl& url) { seen.append(url); });
  EXPECT_EQ(seen.last(), QUrl("vemba://thread/d"));
}

}  // namespace vemba
