/*
 * Draws the For You widgets from literal JSON: send countdowns, the home stack, single cards, the
 * tracking sheet and the routed screen, plus a thread's information card built directly from
 * message types. For the cards, small builders return payloads, cardOf turns them into card
 * objects, and each shot places a widget in a window of fixed size, flushes the clock and saves.
 * The tracker, digest and text payloads are shared between shots, so editing one changes several
 * pictures. Cards that take a current time get a fixed one, which keeps their pictures the same
 * from run to run.
 */
#include <QVBoxLayout>
#include <QWidget>

#include "core/network/api_providers.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/presentation/send_countdown.h"
#include "gallery.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"

namespace vemba {
namespace {

// Builds a send due 12 seconds from the fake clock's now out of a 30 second wait, so the countdown
// is drawn with 18 seconds already gone. The time comes from the shot's clock, not the system's,
// so that the remaining time does not vary.
PendingSend sample(FakeClock& clock, SendState state, const char* note = nullptr) {
  // One send per state: sends of one id share one watch, and so one state.
  Json json{{"id", "s" + std::to_string(int(state))},
            {"at", iso(clock.now().addSecs(12)).toStdString()},
            {"seconds", 30},
            {"to", "Mum"},
            {"text", "Running ten minutes late, start without me. I'll bring the cake."},
            {"app", "WhatsApp"},
            {"toolkit", "whatsapp"}};
  // The key is left out altogether when there is no note, rather than sent as null.
  if (note) json["note"] = note;
  PendingSend send = *PendingSend::parse(json);
  // The state is set after parsing, because the payload itself carries none.
  send.state = state;
  return send;
}

}  // namespace

// The card form draws the app's badge with the thread's container; the sends are shown as given (the
// fake client answers no poll).
VEMBA_SHOT(sendCountdowns) {
  auto http = std::make_shared<FakeHttpClient>();
  // Lives outside the loop, so both forms borrow the same container and it outlasts the widgets
  // that hold its address.
  Container container{gallery::serviceOverrides(http)};
  for (bool compact : {false, true}) {
    shot.sheet(compact ? "send-countdown-compact" : "send-countdown", [&shot, &container, compact] {
      auto* column = new QWidget;
      auto* layout = new QVBoxLayout(column);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(16);
      // The three states are stacked in one column, so a single picture compares them. Only the
      // failed send is given a note.
      for (SendState state : {SendState::waiting, SendState::stopped, SendState::failed})
        layout->addWidget(new SendCountdown(sample(shot.clock, state, state == SendState::failed ? "No signal" : nullptr),
                                            compact, [] {}, &container));
      return column;
    }, 380);
  }
}

}  // namespace vemba

#include "core/navigation/router.h"
#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/presentation/widgets/action_card_view.h"
#include "features/foryou/presentation/cards/foryou_card_view.h"
#include "features/foryou/presentation/cards/foryou_channel_card.h"
#include "features/foryou/presentation/cards/home_foryou_card.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/foryou/presentation/foryou_screen.h"
#include "features/foryou/presentation/home/home_foryou_stack.h"
#include "features/foryou/presentation/widgets/foryou_digest_rows.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/in_memory_preference_store.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

// A card with a tracker. Its steps show different amounts of detail: s1 has a time, s2 a line of
// text, s3 a time, a tag and a link, s4 only a title. The progress is written by hand, so 2 of 4
// has to be kept in step with the two steps marked good and the four listed.
Json trackerCardJson() {
  return Json{{"id", "trip"},
              {"title", "Your flight to Lisbon is on track"},
              {"category", "travel"},
              {"status", "handling"},
              {"tier", "doing"},
              {"createdAt", "2026-12-16T06:10:00Z"},
              {"chips", Json::array({"TAP 1234", "Seat 14C"})},
              {"actions", Json::array({{{"id", "open"}, {"label", "Open booking"}, {"style", "primary"}},
                                       {{"id", "later"}, {"label", "Remind me"}, {"style", "snooze"}}})},
              {"tracker",
               {{"progress", {{"done", 2}, {"total", 4}, {"label", "2 of 4"}}},
                {"now", {{"text", "Check-in opens tomorrow at 09:40."}, {"tone", "attention"}}},
                {"homeSteps", 2},
                {"steps", Json::array({{{"id", "s1"}, {"title", "Booked"}, {"glyph", "check"}, {"tone", "good"}, {"when", "Mon"}},
                                       {{"id", "s2"}, {"title", "Seat chosen"}, {"glyph", "check"}, {"tone", "good"},
                                        {"line", "Window seat, away from the wing."}},
                                       {{"id", "s3"}, {"title", "Check in"}, {"glyph", "clock"}, {"tone", "attention"},
                                        {"when", "Tomorrow"}, {"tag", "Opens 09:40"},
                                        {"refs", Json::array({{{"label", "Airline page"}, {"open", "link"}, {"url", "https://example.com"}}})}},
                                       {{"id", "s4"}, {"title", "Boarding pass"}, {"glyph", "dot"}, {"tone", "muted"}}})}}}};
}

// A card made of rows. The first has a badge, the third a button, the other two only a title and
// detail. The count in the title is plain text and must be changed along with the rows.
Json digestCardJson() {
  return Json{{"id", "mail"},
              {"title", "4 mails worth a look this morning"},
              {"kind", "daily_digest"},
              {"category", "mail"},
              {"app", "gmail"},
              {"status", "needs_you"},
              {"rows", Json::array({{{"icon", "bill"}, {"title", "Electricity bill due Friday"}, {"detail", "€84.20 from Stadtwerke"},
                                     {"badge", "Due"}},
                                    {{"icon", "travel"}, {"title", "Lisbon hotel confirmed"}, {"detail", "Two nights from 18 Dec"}},
                                    {{"icon", "person"}, {"title", "Anna asked about Saturday"},
                                     {"detail", "Are we still on for dinner?"},
                                     {"button", {{"id", "reply"}, {"label", "Reply"}}}},
                                    {{"icon", "delivery"}, {"title", "Parcel arrives today"}, {"detail", "Between 14:00 and 16:00"}}})}};
}

// The plain case: a body and two actions, with neither rows nor tracker, so the card's height
// comes from wrapped text.
Json textCardJson() {
  return Json{{"id", "idea"},
              {"title", "Book the table for Anna's birthday"},
              {"category", "goals"},
              {"app", "vemba"},
              {"status", "watching"},
              {"body", "Last year you went to Tasca on the 20th. They take bookings two weeks ahead and Saturday evenings go fast."},
              {"actions", Json::array({{{"id", "book"}, {"label", "Book it"}, {"style", "primary"}},
                                       {{"id", "skip"}, {"label", "Not this year"}, {"style", "dismiss"}}})}};
}

// For payloads known to parse. The result is dereferenced directly, so a card that tryParse turns
// down cannot be used with it.
ForYouCard cardOf(const Json& json) { return *ForYouCard::tryParse(json); }

}  // namespace

VEMBA_SHOT(forYouHomeStack) {
  test::OverlayWindow host(QSize(420, 520));
  host.page->show();
  // The order here is what jumpTo counts by: 0 is the tracker, 1 the digest and 2 the text card.
  const QList<ForYouCard> cards = {cardOf(trackerCardJson()), cardOf(digestCardJson()), cardOf(textCardJson())};
  auto* stack = new HomeForYouStack(host.page);
  // Without an interval the stack does not turn by itself, so the front card is decided by the
  // jumpTo calls alone.
  stack->setTurnInterval(std::nullopt);
  // The peek is added on top of 440 so that the cards behind get their strip without taking height
  // from the front one. Starting at y = 20 in a window 520 tall, there is room for a peek of up to
  // 60.
  stack->setGeometry(20, 20, 380, 440 + kHomeStackPeek);
  // The builder takes its own copy of the cards. The stack belongs to the window, which is
  // declared before the list and so outlives it, and a reference would be left pointing at a
  // destroyed list.
  stack->setCards(int(cards.size()), [cards](int i, QWidget* parent) -> QWidget* {
    // The time is fixed at 08:00 UTC. The tracker card was created at 06:10, so its age is always
    // 1 hour 50 minutes.
    return new HomeForYouCard(cards[i], std::nullopt, QDateTime::fromString("2026-12-16T08:00:00Z", Qt::ISODate), false,
                              false, parent);
  });
  stack->show();
  shot.clock.flush();
  shot.save(&host.window, QStringLiteral("foryou-home-stack"));
  // The same stack is moved on rather than rebuilt. The flush after each jump lets the change
  // settle before the picture is taken.
  stack->jumpTo(1);
  shot.clock.flush();
  shot.save(&host.window, QStringLiteral("foryou-home-stack-digest"));
  stack->jumpTo(2);
  shot.clock.flush();
  shot.save(&host.window, QStringLiteral("foryou-home-stack-text"));
}

VEMBA_SHOT(forYouCardViews) {
  for (const auto& [name, json] : {std::pair{"foryou-card-tracker", trackerCardJson()}, std::pair{"foryou-card-digest", digestCardJson()}}) {
    // A new window for each card: the view is a child of its page, so the previous card goes away
    // with the previous window.
    test::OverlayWindow host(QSize(420, 760));
    host.page->show();
    auto* view = new ForYouCardView(cardOf(json), QDateTime::fromString("2026-12-16T08:00:00Z", Qt::ISODate), std::nullopt, std::nullopt, false, host.page);
    // Leaves 16 on each side: 420 - 32 = 388 wide and 760 - 32 = 728 tall.
    view->setGeometry(16, 16, 388, 728);
    view->show();
    shot.clock.flush();
    shot.save(&host.window, QString::fromLatin1(name));
  }
}

VEMBA_SHOT(forYouTrackSheet) {
  const ForYouCard card = cardOf(trackerCardJson());
  ForYouRowTrack track;
  track.title = QStringLiteral("Parcel from Lisbon");
  // Reuses the flight card's tracker to have steps to draw, so the sheet shows the flight's steps
  // under the parcel's title. This relies on the payload keeping its tracker.
  track.tracker = *card.tracker;
  ForYouAction stop;
  stop.id = QStringLiteral("stop");
  stop.label = QStringLiteral("Stop tracking");
  stop.about = QStringLiteral("I'll stop watching this parcel for you.");
  track.actions = {stop};
  // Card and track are captured by value, so the builder does not depend on these locals.
  shot.sheet("foryou-track-sheet", [card, track] { return new ForYouTrackSheet(card, track); }, 420);
}

VEMBA_SHOT(forYouScreen) {
  auto http = std::make_shared<FakeHttpClient>();
  Json deck{{"cards", Json::array({trackerCardJson(), digestCardJson(), textCardJson()})}};
  // The reply is scripted before anything listens to the provider, since the first listen may
  // already send the request.
  http->on("GET", "/v1/foryou", FakeHttpClient::Reply::json(deck));
  auto prefs = std::make_shared<InMemoryPreferenceStore>();
  std::vector<Override> overrides = gallery::serviceOverrides(http);
  // Added to the common overrides before the container is built, because the list is moved into it
  // and cannot be extended from here afterwards.
  overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(prefs)));
  Container container{std::move(overrides)};
  // Listening starts the load before there is a screen, and the returned handle is kept to the end
  // of the shot so that the deck stays in use. The callback is empty because the screen reads the
  // deck for itself.
  auto keep = container.listen(forYouProvider, [](const AsyncValue<ForYouDeck>&) {}, ListenOptions{.fireImmediately = true});
  // Gives the scripted reply time to arrive, so the screen opens on a loaded deck.
  shot.clock.advance(std::chrono::milliseconds(100));
  test::OverlayWindow host(QSize(430, 820));
  // The window is tied to the container before the router builds a screen inside it.
  container.attachTo(&host.window);
  RouterConfig config;
  config.container = &container;
  Route feed;
  feed.pattern = QStringLiteral("/feed");
  feed.screen = [](const ScreenContext& c) -> QWidget* { return new ForYouScreen(c); };
  // One route is enough, as the shot never leaves the feed. The router gets the container's
  // address, so the container has to outlive it, which the order of declaration ensures.
  config.routes = {feed};
  config.initialLocation = QStringLiteral("/feed");
  Router router(config);
  // The router's view has to sit inside the page to appear in the saved window, and it takes the
  // page's full area.
  router.view()->setParent(host.page);
  router.view()->setGeometry(host.page->rect());
  host.page->show();
  router.view()->show();
  // The id in the query is that of the tracker card, so renaming that card means changing it here
  // too. The route pattern covers only the path, and the query reaches the screen with it.
  router.go(QStringLiteral("/feed?card=trip"));
  // Time for the move to the requested card to finish before the picture.
  shot.clock.advance(std::chrono::milliseconds(400));
  shot.save(&host.window, QStringLiteral("foryou-screen"));
}

}  // namespace vemba

#include "features/foryou/presentation/cards/foryou_channel_card.h"

namespace vemba {

VEMBA_SHOT(forYouConnectCard) {
  // A connect card with two example rows, of which only the second has a badge. Its one action
  // also carries a line of explanation, and the chips are plain strings rather than objects.
  const Json connect{{"id", "wa"},
                     {"title", "Let me keep up with your WhatsApp chats"},
                     {"kind", "whatsapp_connect"},
                     {"label", "WhatsApp"},
                     {"app", "chat"},
                     {"subtitle", "What I'd pick out from yesterday"},
                     {"chips", Json::array({"I only read, never send without you", "Turn it off any time"})},
                     {"rows", Json::array({{{"icon", "chat"}, {"title", "Anna"}, {"detail", "Dinner moved to 8, same place"}},
                                           {{"icon", "group"}, {"title", "Climbing crew"}, {"detail", "Sunday 10:00 at the wall"}, {"badge", "2 new"}}})},
                     {"actions", Json::array({{{"id", "connect"}, {"label", "Connect WhatsApp"}, {"style", "primary"},
                                               {"about", "You can disconnect it from Settings."}}})}};
  const ForYouCard card = *ForYouCard::tryParse(connect);
  // The card reads the sends' service; the fake client answers nothing.
  auto http = std::make_shared<FakeHttpClient>();
  Container container{gallery::serviceOverrides(http)};
  // The same card at two heights, 600 and 330, to show how it copes when space is short.
  for (const auto& [name, height] : {std::pair{"foryou-connect-card", 600}, std::pair{"foryou-connect-card-fitted-short", 330}}) {
    // Adds 20 above and below the card, so the windows are 640 and 370 tall.
    test::OverlayWindow host(QSize(420, height + 40));
    // Done before the card is created, because the card finds the sends' service through the
    // window it is in.
    container.attachTo(&host.window);
    host.page->show();
    // The last flag is read from the shot's name: it is true only for the name containing
    // "fitted". Renaming that shot without the word would change what is drawn.
    auto* view = new ForYouChannelCard(card, false, QString::fromLatin1(name).contains("fitted"), host.page);
    view->setGeometry(20, 20, 380, height);
    view->show();
    shot.clock.flush();
    shot.save(&host.window, QString::fromLatin1(name));
  }
}

}  // namespace vemba

namespace vemba {
namespace {

// A reply draft with a fact, a body and three kinds of action: a toggle that starts on, a primary
// button and one with no style given.
Json replyCardJson() {
  return Json{{"id", "reply"},
              {"title", "Reply to Anna about Saturday"},
              {"kind", "reply_drafts"},
              {"category", "mail"},
              {"status", "needs_you"},
              {"app", "vemba"},
              {"facts", Json::array({{{"label", "To"}, {"value", "Anna Berg"}}})},
              {"body", "Saturday works! Shall we say 8 at Tasca? I'll book the table."},
              {"actions", Json::array({{{"id", "auto"}, {"label", "Send replies like this without asking"}, {"style", "toggle"},
                                        {"value", "on"}},
                                       {{"id", "send"}, {"label", "Send"}, {"style", "primary"}},
                                       {{"id", "edit"}, {"label", "Change it"}}})}};
}

// Rows and sources together. One button gives only an id and label, another adds a kind and tone,
// and the last row has no button or detail. Against the 08:00 UTC used in the shot, the sources
// are 2 and 14 hours old.
Json xCardJson() {
  return Json{{"id", "x"},
              {"title", "Three posts worth a look"},
              {"kind", "x_digest"},
              {"category", "other"},
              {"rows", Json::array({{{"icon", "topic"}, {"title", "#desktopapps"}, {"detail", "A thread on native toolkits"},
                                     {"button", {{"id", "open"}, {"label", "Open"}}}},
                                    {{"icon", "your_post"}, {"title", "Your post took off"}, {"detail", "1.2k likes since morning"},
                                     {"button", {{"id", "see"}, {"label", "See replies"}, {"kind", "card"}, {"tone", "ready"}}}},
                                    {{"icon", "status"}, {"title", "Two more after lunch"}}})},
              {"sources", Json::array({{{"publisher", "@lena"}, {"title", "Native toolkits are back, here is why."},
                                        {"url", "https://x.example/1"}, {"date", "2026-12-16T06:00:00Z"}},
                                       {{"publisher", "@you"}, {"title", "Shipped the desktop app today."},
                                        {"url", "https://x.example/2"}, {"date", "2026-12-15T18:00:00Z"}}})}};
}

// A connect layout with more rows than its limit of 3. Three rows are apps, whose detail holds a
// short app name instead of a sentence; the others are a row for more apps with a badge and two
// plain assurances.
Json tilesCardJson() {
  return Json{{"id", "apps"},
              {"title", "Let me read along in the apps you use"},
              {"label", "Connect your apps"},
              {"subtitle", "Pick any, you can change it later."},
              {"layout", {{"style", "connect"}, {"maxRows", 3}}},
              {"rows", Json::array({{{"icon", "app"}, {"title", "Gmail"}, {"detail", "gmail"}},
                                    {{"icon", "app"}, {"title", "Calendar"}, {"detail", "googlecalendar"}},
                                    {{"icon", "app"}, {"title", "Slack"}, {"detail", "slack"}},
                                    {{"icon", "more"}, {"title", "More"}, {"badge", "+18"}},
                                    {{"icon", "security"}, {"title", "Read only unless you say so"}},
                                    {{"icon", "check"}, {"title", "Disconnect any time"}}})},
              {"actions", Json::array({{{"id", "go"}, {"label", "Choose apps"}, {"style", "primary"}}})}};
}

}  // namespace

VEMBA_SHOT(forYouCardParts) {
  // Both payloads go through the general card view. The connect tiles need a different widget and
  // are therefore drawn separately after the loop.
  for (const auto& [name, json] : {std::pair{"foryou-card-reply", replyCardJson()}, std::pair{"foryou-card-x", xCardJson()}}) {
    test::OverlayWindow host(QSize(420, 760));
    host.page->show();
    auto* view = new ForYouCardView(cardOf(json), QDateTime::fromString("2026-12-16T08:00:00Z", Qt::ISODate), std::nullopt,
                                    std::nullopt, false, host.page);
    view->setGeometry(16, 16, 388, 728);
    view->show();
    shot.clock.flush();
    shot.save(&host.window, QString::fromLatin1(name));
  }
  // The windows of the loop are gone by now, so this one stands alone. It is 640 tall, which
  // leaves the card 608 after 16 above and below.
  test::OverlayWindow host(QSize(420, 640));
  host.page->show();
  auto* channel = new ForYouChannelCard(cardOf(tilesCardJson()), false, false, host.page);
  channel->setGeometry(16, 16, 388, 608);
  channel->show();
  shot.clock.flush();
  shot.save(&host.window, QStringLiteral("foryou-connect-tiles"));
}

// A connect card whose example mixes numbered, avatar, faded and icon rows; and a call card with its recording.
VEMBA_SHOT(forYouChannelPanels) {
  // The numbered rows carry no number in the payload, so their order in the list is what sets it.
  // The avatar row's name begins with a lower-case accented letter, which takes more than one byte
  // in UTF-8 and so tests an initial beyond plain ASCII.
  const Json example{
      {"id", "todo"},
      {"title", "Let me keep your day's to-dos in order"},
      {"label", "Reminders"},
      {"subtitle", "From yesterday's chats and mails"},
      {"layout", {{"style", "connect"}}},
      {"rows", Json::array({{{"icon", "number"}, {"title", "Pay the electricity bill"}, {"detail", "€84.20, due Friday"}, {"badge", "Today"}},
                            {{"icon", "number"}, {"title", "Book the dentist"}, {"detail", "Dr Alves has Tuesday free"}},
                            {{"icon", "number"}, {"title", "Send Anna the photos"}},
                            {{"icon", "avatar"}, {"title", "émile"}, {"detail", "Lunch on Friday?"}, {"badge", "Reply"}},
                            {{"icon", "faded"}, {"title", "Climbing crew"}, {"detail", "nothing new since Sunday"}},
                            {{"icon", "bill"}, {"title", "Water bill"}, {"detail", "Paid by direct debit"}}})},
      {"actions", Json::array({{{"id", "go"}, {"label", "Turn on reminders"}, {"style", "primary"}}})}};
  // The body is one string with two line breaks, giving three lines. Only the listen action has a
  // url and a value; the other three are an id and a label.
  const Json call{
      {"id", "call"},
      {"title", "Called Tasca about Saturday"},
      {"kind", "call_summary"},
      {"label", "Call assistant"},
      {"app", "call_assistant"},
      {"subtitle", "Today, 09:12 · 2 min"},
      {"body", "Table for four at 20:00 is booked.\nThey asked for a card to hold it.\nCancel until Friday noon at no cost."},
      {"actions", Json::array({{{"id", "listen"}, {"label", "Listen"}, {"url", "https://api.test/v1/calls/c-42"}, {"value", "135"}},
                               {{"id", "details"}, {"label", "See the transcript"}},
                               {{"id", "calendar"}, {"label", "Add to calendar"}},
                               {{"id", "ask"}, {"label", "Ask about this call"}}})}};
  // Both cards use the same widget and size, so the differences between the pictures come from the
  // payloads alone.
  for (const auto& [name, json] : {std::pair{"foryou-connect-example", example}, std::pair{"foryou-call-card", call}}) {
    test::OverlayWindow host(QSize(420, 720));
    host.page->show();
    // The fitted flag is false for both, so they are drawn at the given height without the
    // treatment used for the short connect card.
    auto* view = new ForYouChannelCard(cardOf(json), false, false, host.page);
    view->setGeometry(16, 16, 388, 688);
    view->show();
    shot.clock.flush();
    shot.save(&host.window, QString::fromLatin1(name));
  }
}

// A thread's information card draws its rows as digest rows.
VEMBA_SHOT(threadInfoCard) {
  // Filled in field by field rather than parsed, so what is not set here keeps its default, and no
  // actions are given.
  MessageCard card;
  card.kind = CardKind::question;
  card.title = QStringLiteral("What I found in your inbox");
  // Rows stay as raw JSON, in the same form the digest card uses. The last one has no detail,
  // which shows how a row with only a title sits among taller ones.
  card.rows = {Json{{"icon", "bill"}, {"title", "Electricity bill due Friday"}, {"detail", "€84.20 from Stadtwerke"}, {"badge", "Due"}},
               Json{{"icon", "travel"}, {"title", "Lisbon hotel confirmed"}, {"detail", "Two nights from 18 Dec, breakfast included"}},
               Json{{"icon", "status_failed"}, {"title", "One mail could not be read"}}};
  Message message;
  message.id = QStringLiteral("m1");
  // The role marks the message as one that carries a card, so it is set together with the card
  // itself.
  message.role = MessageRole::card;
  message.card = card;
  // The builder returned for default options is called at once with the message, which takes the
  // same path as a card in a thread. The message is captured by value, so the sheet's builder
  // holds its own copy.
  shot.sheet("thread-info-card", [message] { return actionCardBuilder({})(message, false, nullptr); }, 380);
}

}  // namespace vemba
