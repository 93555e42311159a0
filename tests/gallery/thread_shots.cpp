/*
 * Pictures one conversation at different moments: a reply half streamed, the assistant thinking or
 * waiting, the list scrolled back, and an approval under the handled tab. A single helper does the
 * work: it serves a made-up conversation through a fake HTTP client, builds the screen in a
 * container without a router, feeds a reply in as events, then picks the tab or scrolls, and
 * saves. What differs between shots travels in a small struct of defaults. The order counts, as
 * the thread must be loaded before events reach it and the list filled before it is scrolled.
 */
#include "gallery/gallery.h"

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/ui/virtual_list.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/conversations/presentation/thread_screen.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/overlay_window.h"
#include "support/routed_window.h"

namespace vemba {
namespace {

using test::said;

// What a shot shows besides the thread: a streamed reply (else the thinking row), the handled tab.
struct ThreadLook {
  // The shots name these fields in designated initialisers, which must follow the order of
  // declaration; moving a field can stop them compiling.
  bool away = false;
  bool stream = true;
  const char* status = "working";
  const char* activity = nullptr;
  bool handled = false;
};

void threadShot(gallery::Shot& shot, ThreadLayout layout, const QString& name, ThreadLook look = {}) {
  auto http = std::make_shared<FakeHttpClient>();
  Json conversation{{"id", "c1"},          {"title", "Dinner on Friday"},
                    {"status", look.status}, {"category", "Food"},
                    {"emoji", "🍝"},        {"updatedAt", iso(shot.clock.now().toUTC()).toStdString()}};
  // Without an activity the key is left out of the reply altogether, not sent as null or as an
  // empty text.
  if (look.activity) conversation["activity"] = look.activity;
  Json items =
      Json::array({said("m0", "user", "Hi! Can you help me plan a dinner with friends this week?", 0),
                   said("m1", "user", "Find us a table for four on Friday, somewhere quiet near the river.", 1),
                   said("m2", "assistant", "On it. Do you prefer Italian or something else?", 2),
                   said("m3", "user", "Italian is perfect. Around 8 pm.", 3)});
  // The approval comes one minute after the last message and goes at the end, which keeps the
  // items oldest first. It must be added before the replies are registered below, as they are made
  // from `items`.
  if (look.handled) {
    Json approval = said("k1", "card", "", 4);
    approval["card"] = Json{{"kind", "approval"},
                            {"status", "pending"},
                            {"title", "Book Osteria del Ponte for 4 at 8 pm on Friday?"},
                            {"detail", "Table in the garden\nDeposit: none"}};
    items.push_back(approval);
  }
  http->on("GET", "/v1/conversations/c1", FakeHttpClient::Reply::json(conversation));
  http->on("GET", "/v1/conversations/c1/messages", FakeHttpClient::Reply::json(Json{{"items", items}}));
  Container container({httpClientProvider.overrideWithValue(http),
                       authTokenProvider.overrideWithValue(std::make_shared<FixedTokenProvider>()),
                       apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                       conversationsUidProvider.overrideWith([](Ref&) { return std::optional<QString>("u1"); }),
                       currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>("u1"); })});
  test::OverlayWindow host(QSize(420, 720));
  container.attachTo(&host.window);
  // The router is null, so the screen stands alone. The host window is its parent and deletes it;
  // no layout manages it there, so its geometry is set by hand and it is raised above its
  // siblings.
  auto* screen = new ThreadScreen(container, nullptr, QStringLiteral("c1"), layout, false, &host.window);
  screen->setGeometry(host.window.rect());
  screen->show();
  screen->raise();
  // Time for the conversation and its messages to load, so the events below land on a filled
  // thread.
  shot.clock.advance(std::chrono::milliseconds(50));
  // A reply half-way through its stream.
  auto thread = container.read(threadProvider(QStringLiteral("c1")).notifier());
  // Long enough that its label is cut where a line begins while it grows: it must read as one paragraph.
  const QString reply = QStringLiteral(
      "I found three quiet Italian places by the river with a table for four at 8 pm on Friday. "
      "Trattoria Lume has a terrace over the water and a short menu that changes every week, with fresh pasta "
      "made in the morning and a wine list of small growers from the north. Osteria del Ponte is smaller and "
      "quieter, with six tables in a room of old brick and a garden at the back that opens when the evening "
      "is warm, and the owner cooks the dishes of her grandmother from the coast. Da Rina is the oldest of the "
      "three, known for its slow Sunday lunches, and on Fridays it keeps a long table by the window for groups "
      "who book ahead, which would suit the four of you well if you would like to sit together, Osteria");
  int words = 0;
  if (look.stream) {
    for (const QString& word : reply.split(QLatin1Char(' '))) {
      // Every delta carries the id "r1", so the words build up one message. split() drops the
      // spaces, so each word gets one back. After words 8, 16, 24 and so on the clock moves 16 ms,
      // about one frame, which makes the label grow in steps. No closing event follows, so the
      // reply is still open when the picture is taken.
      thread->applyEvent(ThreadEvent{QStringLiteral("message.delta"), QStringLiteral("c1"),
                                     Json{{"id", "r1"}, {"delta", (word + QLatin1Char(' ')).toStdString()}}});
      // A few words a frame, as they arrive.
      if (++words % 8 == 0) shot.clock.advance(std::chrono::milliseconds(16));
    }
  }
  if (look.handled) screen->selectTab(GroupTab::handled);
  shot.clock.advance(std::chrono::milliseconds(400));
  if (look.away) {
    // Scrolled back from the newest end: "Jump to latest" shows over the list.
    auto* list = screen->findChild<VirtualList*>(QStringLiteral("thread-list"));
    // Moves 200 px from wherever the list rests after the reply has settled, so it works for any
    // content height. The second 400 ms let the button appear.
    list->setOffset(list->offset() + 200);
    shot.clock.advance(std::chrono::milliseconds(400));
  }
  shot.save(&host.window, name);
}

}  // namespace

VEMBA_SHOT(threadChat) { threadShot(shot, ThreadLayout::chat, QStringLiteral("thread-chat")); }
VEMBA_SHOT(threadGroup) { threadShot(shot, ThreadLayout::group, QStringLiteral("thread-group")); }
VEMBA_SHOT(threadChatAway) {
  threadShot(shot, ThreadLayout::chat, QStringLiteral("thread-chat-away"), ThreadLook{.away = true});
}
// With no stream the thread has no reply to show, so the thinking row takes its place, carrying
// the activity text from the served conversation.
VEMBA_SHOT(threadThinking) {
  threadShot(shot, ThreadLayout::chat, QStringLiteral("thread-thinking"),
             ThreadLook{.stream = false, .activity = "Searching OpenTable for Italian places near the river"});
}
VEMBA_SHOT(threadWaiting) {
  threadShot(shot, ThreadLayout::chat, QStringLiteral("thread-waiting"), ThreadLook{.stream = false, .status = "waiting"});
}
// `handled` does two things in the helper: it adds the pending approval and selects the handled
// tab. The group layout is used here.
VEMBA_SHOT(threadHandled) {
  threadShot(shot, ThreadLayout::group, QStringLiteral("thread-handled"),
             ThreadLook{.stream = false, .status = "waiting", .handled = true});
}

}  // namespace vemba
