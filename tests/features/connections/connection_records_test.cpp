/*
 * Checks how connection records are read from and written to JSON, and how the API client turns
 * calls into requests and replies into results. The first tests use the parsers directly. The
 * later ones register replies with a scripted HTTP service, start the calls, move the fixture's
 * clock so that they complete, and then look at the requests and outcomes. Bad entries in a list
 * are skipped, while a reply that should be one connection or one chat fails with a FormatError.
 */
#include "connections_fixture.h"
#include <QTimeZone>
#include "core/network/api_exception.h"
#include "core/utils/format_error.h"
#include "features/connections/data/connections_api.h"

namespace vemba::connections_test {
namespace {

TEST(ConnectionRecords, ReadLenientlyAndSkipWhatIsNotAConnection) {
  // The first item has nearly every field in an awkward form: blanks around the id and name, a
  // number for the phone, text for the count and an activity without a summary. It must still be
  // read.
  const Json reply = Json::parse(R"({
    "categories": ["Household Staff", 7],
    "items": [
      {"id": " c1 ", "name": " Ravona ", "kind": "Business", "channel": "email", "phone": 9845012345,
       "contactCount": "4", "lastActivity": {}},
      {"id": "c2", "name": "Studio", "kind": "business", "channel": "sms", "category": "",
       "lastActivity": {"summary": "Booked"}, "lastContactedAt": "2026-03-01T09:00:00Z", "disconnected": true},
      {"name": "no id"},
      {"id": "c3", "name": "   "},
      "text"
    ]})");
  const ConnectionList list = ConnectionsApi::listOf(reply);
  EXPECT_EQ(list.categories, (QStringList{"Household Staff", "7"}));
  // Two of five remain. The others lack an id, have a blank name or are no object at all.
  ASSERT_EQ(list.items.size(), 2);
  const Connection& a = list.items[0];
  EXPECT_EQ(a.id, "c1");
  EXPECT_EQ(a.draft.name, "Ravona");
  EXPECT_EQ(a.draft.kind, ConnectionKind::person);  // a capital initial is no business
  // "email" is not a channel known here, so it falls back to WhatsApp instead of costing the whole
  // entry.
  EXPECT_EQ(a.draft.channel, ConnectionChannel::whatsapp);
  EXPECT_EQ(a.draft.phone, "9845012345");
  // A missing category becomes "Others", while the empty one sent for c2 stays empty.
  EXPECT_EQ(a.draft.category, "Others");
  EXPECT_EQ(a.contactCount, 4);
  // An activity without a summary gives an empty text. No activity at all gives nullopt, as the
  // last line of this test shows.
  EXPECT_EQ(a.summary, QString(""));
  EXPECT_FALSE(a.lastContactedAt);
  const Connection& b = list.items[1];
  EXPECT_EQ(b.draft.kind, ConnectionKind::business);
  EXPECT_EQ(b.draft.channel, ConnectionChannel::sms);
  EXPECT_EQ(b.draft.category, "");
  EXPECT_EQ(b.summary, QString("Booked"));
  EXPECT_TRUE(b.disconnected);
  EXPECT_EQ(b.lastContactedAt, QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()));

  // Text where a list is due counts as no categories, and the missing items do no harm either.
  EXPECT_TRUE(ConnectionsApi::listOf(Json{{"categories", "x"}}).categories.isEmpty());
  EXPECT_EQ(Connection::tryParse(Json::parse(R"({"id":"x","name":"n"})"))->summary, std::nullopt);
}

TEST(ConnectionRecords, DraftWritesItsKeysInOrder) {
  ConnectionDraft d;
  d.name = "  Ravona ";
  d.address = " 12 Lane ";
  d.hours = "9-5";
  d.contactPerson = "Asha";
  d.location = " gate 2 ";
  d.quietStart = " 22:00";
  d.channel = ConnectionChannel::call;
  d.optedOut = true;
  const Json person = d.toJson();
  // The expected order is not alphabetical, so the JSON type must keep keys in the order they were
  // added.
  std::vector<std::string> keys;
  for (auto it = person.begin(); it != person.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "name", "phone", "whatsapp", "category", "role", "services",
                                            "instructions", "language", "address", "location", "contactPerson",
                                            "hours", "contactTimes", "channel", "quietStart", "quietEnd",
                                            "optedOut"}));
  EXPECT_EQ(person["name"], "Ravona");
  // Address, hours and contact person are written blank while the draft is a person, but the draft
  // itself keeps them. Switching the kind below brings the address back.
  EXPECT_EQ(person["address"], "");
  EXPECT_EQ(person["hours"], "");
  EXPECT_EQ(person["contactPerson"], "");
  EXPECT_EQ(person["location"], "gate 2");
  // Unlike the name and location, quiet hours are not trimmed. The leading blank goes out as it
  // was typed.
  EXPECT_EQ(person["quietStart"], " 22:00");
  EXPECT_EQ(person["channel"], "call");
  EXPECT_EQ(person["optedOut"], true);
  d.kind = ConnectionKind::business;
  EXPECT_EQ(d.toJson()["address"], "12 Lane");
  EXPECT_EQ(d.toJson()["kind"], "business");
  // Read back, the same draft.
  EXPECT_EQ(ConnectionDraft::fromJson(d.toJson()).address, "12 Lane");
}

TEST(ConnectionRecords, ParsedDraftsKeepTextsAndDefaults) {
  // The second argument is the category the draft gets. Here the name keeps its blanks, whereas
  // reading a stored connection trims it.
  const ConnectionDraft d = ConnectionDraft::fromParsed(
      Json::parse(R"({"kind":"business","name":" Core ","channel":"","role":"gym","location":"x"})"), "Fitness");
  EXPECT_EQ(d.kind, ConnectionKind::business);
  EXPECT_EQ(d.name, " Core ");
  EXPECT_EQ(d.category, "Fitness");
  EXPECT_EQ(d.channel, ConnectionChannel::whatsapp);
  // The location sent for this business is not carried over.
  EXPECT_EQ(d.location, "");
  // Without a name or kind the result is still a draft, not an error.
  EXPECT_EQ(ConnectionDraft::fromParsed(Json{{"channel", "call"}}, "x").channel, ConnectionChannel::call);
}

TEST(ConnectionRecords, DetailSkipsBadEntries) {
  const Json reply = Json::parse(R"({
    "id": "c1", "name": "Ravona",
    "activity": [
      {"id": "a1", "kind": "handoff", "summary": "s", "needsAttention": true, "createdAt": "2026-03-01T09:00:00Z",
       "conversationId": "  "},
      {"id": "a2", "createdAt": "yesterday"},
      {"id": "", "createdAt": "2026-03-01T09:00:00Z"},
      {"id": "a3", "kind": "request", "conversationId": "conv1", "createdAt": "2026-03-02"},
      5
    ],
    "routines": ["bare", {"id": "r1", "name": "Meal plan", "schedule": "0 8 * * *"}, {}]
  })");
  auto detail = ConnectionDetail::tryParse(reply);
  ASSERT_TRUE(detail);
  // a1 and a3 remain: "yesterday" is no date, an empty id is no id and 5 is no object. A date
  // without a time, as in a3, is enough.
  ASSERT_EQ(detail->activity.size(), 2);
  EXPECT_EQ(detail->activity[0].kind, ActivityKind::handoff);
  EXPECT_TRUE(detail->activity[0].awaitsReview());
  // A blank conversation id means no conversation, so nobody tries to open a chat with an empty
  // id.
  EXPECT_EQ(detail->activity[0].conversationId, std::nullopt);
  EXPECT_EQ(detail->activity[1].kind, ActivityKind::request);
  EXPECT_EQ(detail->activity[1].conversationId, QString("conv1"));
  // The bare text is dropped but the empty object stays, as a routine that is enabled by default.
  ASSERT_EQ(detail->routines.size(), 2);
  EXPECT_EQ(detail->routines[0].name, "Meal plan");
  EXPECT_TRUE(detail->routines[1].enabled);
  // An id alone is not enough: without a name there is no detail.
  EXPECT_FALSE(ConnectionDetail::tryParse(Json{{"id", "x"}}));
}

struct ConnectionsApiTest : ConnectionsFixture {
  std::shared_ptr<ConnectionsApi> api() { return container.read(connectionsApiProvider); }
};

TEST_F(ConnectionsApiTest, RequestsGoToTheirPathsWithTheirBodies) {
  auto& http = *services.http;
  const Json ok = connectionJson("c1", "Ravona");
  // The fake service is given the plain id, though the request carries it escaped. Both must lead
  // to the same reply.
  http.on("PATCH", "/v1/connections/a/b c", Reply::json(connectionJson("a/b c", "Ravona")));
  http.on("POST", "/v1/connections/c1/merge", Reply::json(ok));
  http.on("POST", "/v1/connections/c1/activity",
          Reply::json(Json{{"id", "a1"}, {"createdAt", "2026-03-01T09:00:00Z"}}));
  http.on("PATCH", "/v1/connections/activity/a1", Reply::json(Json{{"id", "a1"}}));
  http.on("POST", "/v1/connections/categories", Reply::json(Json{{"categories", {"Gym", "Others"}}}));
  http.on("DELETE", "/v1/connections/c1", Reply::status(204));

  ConnectionDraft draft;
  draft.name = "Ravona";
  Json fields{{"disconnected", true}};
  auto updated = testing::start(api()->update("a/b c", draft, fields));
  // Letting the update finish alone makes it the first recorded request, which the checks below
  // rely on. The later calls are looked up by path, so their order doesn't matter.
  clock.flush();
  auto merged = testing::start(api()->merge("c1", "c9"));
  auto logged = testing::start(api()->log("c1", "Hi", "Call opened on your phone."));
  auto dismissed = testing::start(api()->setDismissed("a1"));
  auto categories = testing::start(api()->addCategory("Gym"));
  auto removed = testing::start(api()->remove("c1"));
  clock.flush();

  // An id with a slash or a blank stays one path segment.
  EXPECT_EQ(http.requests().first().url.path(QUrl::FullyEncoded), "/v1/connections/a%2Fb%20c");
  EXPECT_EQ(updated->value->id, "a/b c");
  const Json patch = bodyOf(http.requests().first());
  // The extra fields are laid over the draft's own keys at the top level, in one body. Comparing
  // the whole object also catches keys that shouldn't be there.
  Json expected = draft.toJson();
  expected["disconnected"] = true;
  EXPECT_EQ(patch, expected);
  EXPECT_EQ(bodyOf(http.requestsTo("POST", "/v1/connections/c1/merge").first()), (Json{{"from", "c9"}}));
  EXPECT_EQ(merged->value->id, "c1");
  // The second argument of log becomes the request and the third the summary. The kind is filled
  // in by the client.
  EXPECT_EQ(bodyOf(http.requestsTo("POST", "/v1/connections/c1/activity").first()),
            (Json{{"kind", "handoff"}, {"summary", "Call opened on your phone."}, {"request", "Hi"}}));
  // The outer value says that the call finished, the inner one that the reply could be read as an
  // entry. The dismissed entry below has the first without the second.
  EXPECT_EQ(logged->value->value().id, "a1");
  EXPECT_EQ(bodyOf(http.requestsTo("PATCH", "/v1/connections/activity/a1").first()), (Json{{"dismissed", true}}));
  // An entry without a date is not an entry: nothing, not a failure.
  EXPECT_TRUE(dismissed->done && !dismissed->error);
  EXPECT_EQ(*dismissed->value, std::nullopt);
  EXPECT_EQ(categories->value, (QStringList{"Gym", "Others"}));
  EXPECT_TRUE(removed->done && !removed->error);
}

TEST_F(ConnectionsApiTest, RepliesThatAreNotConnectionsFailWithTheirSentences) {
  auto& http = *services.http;
  // Each reply is valid JSON with the wrong content: no id, no name, a blank chat id, text for an
  // object and a list for an object.
  http.on("POST", "/v1/connections", Reply::json(Json{{"name", "no id"}}));
  http.on("GET", "/v1/connections/c1", Reply::json(Json{{"id", "c1"}}));
  http.on("POST", "/v1/connections/c1/ask", Reply::json(Json{{"conversation", {{"id", " "}}}}));
  http.on("POST", "/v1/connections/c2/ask", Reply::json(Json{{"conversation", "c"}}));
  http.on("POST", "/v1/connections/parse", Reply::json(Json::array()));
  auto added = testing::start(api()->add(ConnectionDraft()));
  auto got = testing::start(api()->get("c1"));
  auto blank = testing::start(api()->ask("c1", "x", "id1"));
  auto notObject = testing::start(api()->ask("c2", "x", "id2"));
  auto parsed = testing::start(api()->parse("my cook"));
  clock.flush();
  // Both failures share one sentence, even though the reply for c1 has an id and lacks only the
  // name.
  for (const auto* failed : {added->errorAs<FormatError>(), got->errorAs<FormatError>()}) {
    ASSERT_TRUE(failed);
    EXPECT_STREQ(failed->what(), "The server sent a connection without an id.");
  }
  ASSERT_TRUE(blank->errorAs<FormatError>());
  EXPECT_STREQ(blank->errorAs<FormatError>()->what(), "The server sent no chat for the request.");
  EXPECT_TRUE(notObject->errorAs<FormatError>());
  EXPECT_TRUE(parsed->errorAs<FormatError>());
}

// A question may be sent again after a failure worth retrying; the same client id goes with it, so the
// server can tell the repeat. Other writes are sent once.
TEST_F(ConnectionsApiTest, OnlyTheQuestionIsRepeated) {
  auto& http = *services.http;
  // Replies are given out in turn, so the first attempt gets 503 and the second the chat.
  http.on("POST", "/v1/connections/c1/ask",
          {Reply::status(503), Reply::json(Json{{"conversation", {{"id", "conv1"}}}})});
  http.on("POST", "/v1/connections", Reply::status(503));
  auto asked = testing::start(api()->ask("c1", "Get onions", "client-1"));
  auto added = testing::start(api()->add(ConnectionDraft()));
  // Ten seconds on the fixture's clock cover the pause before the repeat. The add gets the same
  // time, so its single request shows that it is not repeated.
  clock.advance(10s);
  EXPECT_EQ(asked->value, QString("conv1"));
  const auto asks = http.requestsTo("POST", "/v1/connections/c1/ask");
  ASSERT_EQ(asks.size(), 2);
  for (const HttpRequest& r : asks) EXPECT_EQ(bodyOf(r), (Json{{"text", "Get onions"}, {"clientId", "client-1"}}));
  EXPECT_TRUE(added->errorAs<ApiException>());
  EXPECT_EQ(http.requestsTo("POST", "/v1/connections").size(), 1);
}

}  // namespace
}  // namespace vemba::connections_test
