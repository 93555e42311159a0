/*
 * Feeds sample texts to linksIn and sample URLs to linkLabel, checking which links are found and
 * how a link is shortened for display.
 */
#include <gtest/gtest.h>

#include "features/conversations/domain/conversation_labels.h"

namespace vemba {
namespace {

QStringList strings(const QList<QUrl>& urls) {
  QStringList out;
  for (const QUrl& url : urls) out.append(url.toString());
  return out;
}

TEST(ConversationLabels, LinksInTable) {
  struct Case {
    QString text;
    QStringList links;
  };
  const Case cases[] = {
      {"See https://a.com.", {"https://a.com"}},
      {"(see https://a.com/x) now", {"https://a.com/x"}},
      {"**https://a.com/b**_!?;:,", {"https://a.com/b"}},
      {"https://a.com and https://a.com again", {"https://a.com"}},
      {"https://a.com https://a.com/", {"https://a.com", "https://a.com/"}},
      {"HTTPS://Shop.Example.com/p", {"https://shop.example.com/p"}},
      {"nothing after https:// here", {}},
      {"http://b.org then https://c.org", {"http://b.org", "https://c.org"}},
      {"ftp://x.org and plain text", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(strings(linksIn(c.text)), c.links) << c.text.toStdString();
}

TEST(ConversationLabels, LinkLabelDropsExactlyWww) {
  EXPECT_EQ(linkLabel(QUrl("https://www.example.com/path?q=1")), "example.com");
  EXPECT_EQ(linkLabel(QUrl("https://wwwexample.com/")), "wwwexample.com");
  EXPECT_EQ(linkLabel(QUrl("https://www2.example.com")), "www2.example.com");
  EXPECT_EQ(linkLabel(QUrl("http://sub.example.org:8080/a")), "sub.example.org");
}

}  // namespace
}  // namespace vemba
