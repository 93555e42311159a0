/*
 * Shows Home's new-chat view over scripted HTTP answers and a fake clock, and follows the link's
 * fields into the idle view's suggestions and a tap back out into requests and a toast. The
 * answers are scripted before the view is built, and the clock is advanced after each step so that
 * its results can be read.
 */
#include <gtest/gtest.h>

#include "core/widgets/vemba_toast.h"
#include "features/home/presentation/home_idle_view.h"
#include "features/home/presentation/home_suggestions.h"
#include "features/home/presentation/new_chat_view.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"
#include "support/fake_clock.h"
#include "support/home_services.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

const QString kHomeLink = QStringLiteral("/v1/me/whatsapp/link");

// Home's WhatsApp chips come from the linked account; the unread one asks the service for the catch-up
// chat, and the link is read again afterwards.
TEST(HomeWhatsAppPills, TheChipsFollowTheLinkAndTheUnreadOneAsksForTheCatchUp) {
  FakeClock clock;
  test::OverlayWindow window{QSize(420, 860)};
  test::HomeServices services;
  services.apps = Json::array({test::HomeServices::app("whatsapp", true)});
  services.script();
  services.http->on("GET", kHomeLink, Reply::json(Json{{"status", "connected"}, {"unread", 3}, {"selectedChats", 2}}));
  // A null conversation id stands for no catch-up chat to open, which is what leads to the toast
  // checked below.
  services.http->on("POST", kHomeLink + "/catchup", Reply::json(Json{{"conversationId", nullptr}}));
  Container container(services.overrides());
  container.attachTo(&window.window);
  window.page->show();
  auto* view = new NewChatView(container, nullptr, window.page);
  view->setGeometry(window.page->rect());
  view->show();
  clock.advance(200ms);

  HomeSuggestions* suggestions = view->idleView()->suggestions();
  // Kept as a copy, so it can be tapped after the loop; the assert stops the test if the chip was
  // not found.
  std::optional<HomeSuggestion> unread;
  QStringList ids;
  for (const HomeSuggestion& s : suggestions->suggestions()) {
    ids << s.id;
    if (s.id == u"whatsapp-unread") unread = s;
  }
  EXPECT_TRUE(ids.contains("whatsapp-edit-chats")) << ids.join(", ").toStdString();
  ASSERT_TRUE(unread);
  // Counted just before the tap, so the one extra read can be put down to the tap.
  const int reads = services.http->requestsTo("GET", kHomeLink).size();
  suggestions->tap(*unread);
  clock.advance(200ms);
  EXPECT_EQ(services.http->requestsTo("POST", kHomeLink + "/catchup").size(), 1);
  ASSERT_TRUE(VembaToast::current());
  EXPECT_EQ(VembaToast::current()->accessibleName(), QStringLiteral("Nothing unread on WhatsApp right now."));
  EXPECT_EQ(services.http->requestsTo("GET", kHomeLink).size(), reads + 1);

  // Not linked any more: the chips go.
  services.http->on("GET", kHomeLink, Reply::json(Json{{"status", "logged_out"}, {"linkedAt", "2025-06-01T09:00:00Z"}}));
  // Changing the scripted answer does not reach the view by itself; invalidating the provider
  // makes the chips be worked out again from the new link.
  container.invalidate(waPillsProvider);
  clock.advance(200ms);
  for (const HomeSuggestion& s : suggestions->suggestions()) EXPECT_FALSE(s.id.startsWith(u"whatsapp")) << s.id.toStdString();
}

}  // namespace
}  // namespace vemba
