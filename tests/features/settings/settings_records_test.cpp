/*
 * Tests the settings records and the API client that carries them. The first test feeds JSON
 * straight to the record types; the others run SettingsApi calls against the fake back-end and
 * compare results, paths and exact request bodies. Bodies are compared as text, so the order in
 * which the client writes its keys is part of what is checked.
 */
#include "core/network/app_exception.h"
#include "core/utils/format_error.h"
#include "features/settings/data/settings_api.h"
#include "settings_fixture.h"

namespace vemba::settings_test {
namespace {

Json parsed(const char* text) { return Json::parse(text); }

// Reading fills gaps with defaults instead of failing: a missing createdAt becomes the epoch in
// UTC, and missing or null optional fields become nullopt.
TEST(SettingsRecords, ReadLenientlyAndWriteTheSameKeys) {
  const Routine bare = Routine::fromJson(parsed(R"({"id": "r1", "enabled": "false", "conversationId": null})"));
  EXPECT_TRUE(bare.enabled) << "only the JSON false turns a routine off";
  EXPECT_EQ(bare.conversationId, std::nullopt);
  EXPECT_EQ(bare.connectionId, std::nullopt);
  EXPECT_EQ(bare.createdAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
  EXPECT_EQ(bare.nextRunAt, std::nullopt);
  EXPECT_FALSE(Routine::fromJson(parsed(R"({"enabled": false})")).enabled);

  Routine full = Routine::fromJson(parsed(R"({"id": "r2", "name": "Brief", "instruction": "Summarise", "schedule":
      "0 8 * * *", "timezone": "Asia/Kolkata", "enabled": false, "conversationId": "c9", "connectionId": "p1",
      "lastRunAt": "2025-06-10T08:00:00Z", "nextRunAt": "2025-06-11T08:00:00Z", "createdAt": "2025-06-01T00:00:00Z"})"));
  QStringList keys;
  const Json written = full.toJson();
  // The expected order is not alphabetical, so this also relies on Json keeping the order in which
  // keys were inserted.
  for (auto it = written.begin(); it != written.end(); ++it) keys.append(QString::fromStdString(it.key()));
  EXPECT_EQ(keys, (QStringList{"id", "name", "instruction", "schedule", "timezone", "enabled", "conversationId",
                               "connectionId", "lastRunAt", "nextRunAt", "createdAt"}));
  EXPECT_EQ(Routine::fromJson(written), full);
  EXPECT_EQ(bare.toJson()["connectionId"], Json(nullptr)) << "absent values are written as null";

  // The two arguments replace enabled and the conversation id; the name stands for the fields that
  // must be carried over.
  const Routine switched = full.copyWith(true, QStringLiteral("c10"));
  EXPECT_TRUE(switched.enabled);
  EXPECT_EQ(switched.conversationId, QString("c10"));
  EXPECT_EQ(switched.name, full.name);

  // Matching is exact and case-sensitive. Whatever is not "allow" or "never", a missing key
  // included, falls back to ask, so an odd reply cannot grant permission.
  const struct {
    const char* decision;
    RuleDecision read;
  } decisions[] = {{"allow", RuleDecision::allow}, {"never", RuleDecision::never}, {"ask", RuleDecision::ask},
                   {"ALLOW", RuleDecision::ask},   {"", RuleDecision::ask}};
  for (const auto& d : decisions)
    EXPECT_EQ(Rule::fromJson(Json{{"id", "x"}, {"decision", d.decision}}).decision, d.read) << d.decision;
  EXPECT_EQ(Rule::fromJson(Json{{"id", "x"}}).decision, RuleDecision::ask);

  const SavedPassword vault = SavedPassword::fromJson(parsed(R"({"id": "p1", "site": "myntra.com",
      "username": "ana", "store": "1password", "note": "work"})"));
  EXPECT_EQ(vault.store, SecretStore::onePassword);
  EXPECT_EQ(vault.note, QString("work"));
  EXPECT_EQ(SavedPassword::fromJson(Json{{"store", "keychain"}}).store, SecretStore::local);
  // A missing note is left out of the written record, unlike a routine's missing fields, which are
  // written as null.
  EXPECT_FALSE(SavedPassword::fromJson(Json{{"id", "p2"}}).toJson().contains("note"));
  EXPECT_FALSE(SavedPassword::fromJson(Json{{"password", "hunter2"}}).toJson().dump().find("hunter2") != std::string::npos)
      << "a password the server sent anyway is never held";

  // Items that are not objects are skipped, so the first reply yields one session out of three
  // entries. A bare array is not the expected object, so it yields none and leaves enabled at
  // true.
  const struct {
    const char* reply;
    bool enabled;
    int items;
  } sessions[] = {
      {R"({"items": [{"id": "s1", "site": "swiggy.com"}, 3, "x"]})", true, 1},
      {R"({"enabled": null, "items": []})", true, 0},
      {R"({"enabled": "false", "items": []})", true, 0},
      {R"({"enabled": false, "items": [{"id": "s1"}]})", false, 1},
      {R"([{"id": "s1"}])", true, 0},
  };
  for (const auto& s : sessions) {
    const SavedSessions read = SavedSessions::fromJson(parsed(s.reply));
    EXPECT_EQ(read.enabled, s.enabled) << s.reply;
    EXPECT_EQ(read.items.size(), s.items) << s.reply;
  }
}

struct SettingsApiTest : SettingsFixture {
  std::shared_ptr<SettingsApi> api() { return container->read(settingsApiProvider); }
  // Starts the task, then moves the virtual clock 5 s so that a reply waiting on it can arrive.
  // The outcome holds either a value or an error, and a task still pending after that time fails
  // the test.
  template <class T>
  auto run(QCoro::Task<T> task) {
    auto out = testing::start(std::move(task));
    clock.advance(5s);
    EXPECT_TRUE(out->done);
    return out;
  }
};

// Three entries are seeded and two come back: the bare string is skipped, while the object with an
// empty id still counts.
TEST_F(SettingsApiTest, ListsSkipWhatIsNotARecordAndSingleRecordsMustBeObjects) {
  backend.seed(SList::memories, Json{{"id", "m1"}, {"text", "I prefer aisle seats"}});
  backend.seed(SList::memories, Json("not a record"));
  backend.seed(SList::memories, Json{{"text", "no id"}, {"id", ""}});
  EXPECT_EQ(run(api()->memories())->value->size(), 2);

  // The whole reply is replaced by a bare array. The record inside it must not be picked up.
  backend.replyToList(SList::rules, Json::array({Json{{"id", "x"}}}));
  const auto rules = run(api()->rules());
  ASSERT_TRUE(rules->value);
  EXPECT_TRUE(rules->value->isEmpty()) << "a reply that is not an object is an empty list";

  // A call that returns one record has nothing sensible to fall back on, so an array or a string
  // in its place is a FormatError.
  backend.fault("POST", "/v1/memories", Fault::reply(Json::array()));
  EXPECT_TRUE(run(api()->addMemory("x"))->errorAs<FormatError>());
  backend.fault("PATCH", "/v1/routines/*", Fault::reply(Json("done")));
  EXPECT_TRUE(run(api()->updateRoutine("r1", true, std::nullopt, std::nullopt, std::nullopt))->errorAs<FormatError>());
}

TEST_F(SettingsApiTest, IdsAreOneEncodedSegmentAndPatchBodiesCarryOnlyTheGivenKeysInOrder) {
  // Left as they are, the slash would split the id into two path segments and the question mark
  // would start a query, so both must arrive percent-encoded.
  run(api()->deleteMemory(QStringLiteral("a/b c?")));
  run(api()->deleteSavedSession(QStringLiteral("s#1")));
  // The instruction is passed before the name, yet the body below has the name first. Both are
  // strings, so swapping them would still compile.
  run(api()->updateRoutine(QStringLiteral("r1"), false, QStringLiteral("Do it"), QStringLiteral("Name"),
                           QStringLiteral("0 8 * * *")));
  run(api()->updateRoutine(QStringLiteral("r1"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("1 8 * * *")));
  // With nothing given, the request is still sent, carrying an empty object.
  run(api()->updateRoutine(QStringLiteral("r1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  run(api()->runRoutine(QStringLiteral("r1")));
  QStringList paths;
  for (const auto& r : backend.received()) paths.append(QString::fromLatin1(r.method) + u' ' + r.path);
  EXPECT_EQ(paths, (QStringList{"DELETE /v1/memories/a%2Fb%20c%3F", "DELETE /v1/browser/sessions/s%231",
                                "PATCH /v1/routines/r1", "PATCH /v1/routines/r1", "PATCH /v1/routines/r1",
                                "POST /v1/routines/r1/run"}));
  const auto bodies = backend.receivedTo("PATCH", "/v1/routines/r1");
  EXPECT_EQ(bodies[0].body, R"({"enabled":false,"name":"Name","instruction":"Do it","schedule":"0 8 * * *"})");
  EXPECT_EQ(bodies[1].body, R"({"schedule":"1 8 * * *"})");
  EXPECT_EQ(bodies[2].body, "{}");
  EXPECT_EQ(backend.receivedTo("POST", "/v1/routines/r1/run")[0].body, "{}");

  // "." and ".." would resolve to another path; nothing is sent for them, or for no id at all.
  const int sent = int(backend.received().size());
  for (const char* id : {".", "..", ""})
    EXPECT_TRUE(run(api()->deleteRule(QString::fromUtf8(id)))->errorAs<AppException>()) << id;
  EXPECT_EQ(backend.received().size(), sent);
}

// runOf works on the parsed reply alone, so no request is made here. The string "false", null, a
// missing key and a reply that is not an object count as queued; the JSON value false does not.
TEST_F(SettingsApiTest, ARunCountsAsQueuedUnlessTheReplySaysFalse) {
  const struct {
    Json reply;
    bool queued;
    std::optional<QString> conversation;
  } cases[] = {
      {Json{{"conversationId", "c1"}}, true, QStringLiteral("c1")},
      {Json{{"queued", "false"}}, true, std::nullopt},
      {Json{{"queued", nullptr}, {"conversationId", nullptr}}, true, std::nullopt},
      {Json{{"queued", false}, {"conversationId", "c2"}}, false, QStringLiteral("c2")},
      {Json::array(), true, std::nullopt},
  };
  for (const auto& c : cases) {
    const RoutineRun run = SettingsApi::runOf(c.reply);
    EXPECT_EQ(run.queued, c.queued) << c.reply.dump();
    EXPECT_EQ(run.conversationId, c.conversation) << c.reply.dump();
  }
}

TEST_F(SettingsApiTest, APasswordGoesOutAsTypedAndComesBackWithoutIt) {
  // The password is the first argument but the last key in the body. Its outer spaces are part of
  // the secret and must survive the trip.
  const auto saved = run(api()->addPassword(QStringLiteral("  s3cret pass "), QStringLiteral("myntra.com"),
                                            QStringLiteral("ana")));
  ASSERT_TRUE(saved->value);
  EXPECT_EQ(backend.received().last().body, R"({"site":"myntra.com","username":"ana","password":"  s3cret pass "})");
  EXPECT_EQ(backend.password(saved->value->id), QString("  s3cret pass "));
  EXPECT_EQ(saved->value->site, "myntra.com");
  // A change sends the new password alone; the id travels in the path.
  const auto changed = run(api()->changePassword(saved->value->id, QStringLiteral("new one")));
  ASSERT_TRUE(changed->value);
  EXPECT_EQ(backend.received().last().body, R"({"password":"new one"})");
}

}  // namespace
}  // namespace vemba::settings_test
