/*
 * Checks the list of places and its API client without widgets: reading, sorting, adding, editing,
 * deleting and refreshing. Tests seed the fake back-end, read the providers from a container and
 * run the notifier's coroutines to their end on the fake clock. They then compare the ids held
 * with what was requested. A list has to be loaded first where a test is about changing it, and
 * one test leaves that out on purpose. Slow replies are used to look at the state while a request
 * is still under way.
 */
#include "core/utils/format_error.h"
#include "features/places/data/places_api.h"
#include "features/places/presentation/places_notifier.h"
#include "support/places_fixture.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

struct PlacesStateTest : test::PlacesFixture {
  std::shared_ptr<PlacesNotifier> places() { return container.read(placesProvider.notifier()); }
  // The ids of the list held, or "(none)" while none is.
  QStringList ids() {
    const AsyncValue<QList<Place>> value = container.read(placesProvider);
    // Keeps "no list yet" apart from a list that loaded empty, which gives an empty QStringList.
    if (!value.hasValue()) return {QStringLiteral("(none)")};
    QStringList out;
    for (const Place& p : *value.value()) out.append(p.id);
    return out;
  }
  // The first read is what starts the request; the flush then delivers the reply.
  QStringList loaded() {
    container.read(placesProvider);
    clock.flush();
    return ids();
  }
  template <class T>
  auto run(QCoro::Task<T> task) {
    // For work that ends without fake time passing: a task still waiting after the flush fails the
    // test. Tests with delayed replies to a write call testing::start themselves and move the
    // clock.
    auto out = testing::start(std::move(task));
    clock.flush();
    EXPECT_TRUE(out->done);
    return out;
  }
  PlaceDraft draft(const char* label, bool isDefault = false) {
    PlaceDraft d;
    d.label = QString::fromUtf8(label);
    d.address = QStringLiteral("22 MG Road");
    d.isDefault = isDefault;
    return d;
  }
};

TEST_F(PlacesStateTest, TheListDropsWhatIsNotAPlaceAndPutsDefaultsFirst) {
  backend.seed(Json{{"id", "a"}, {"label", "Gym"}});
  backend.seed(Json{{"id", "b"}, {"label", "Home"}, {"isDefault", true}});
  backend.appendRaw(Json{{"label", "No id"}});
  backend.appendRaw(Json("text"));
  // Comes after the two broken entries to show that they are skipped one by one and don't end the
  // reading.
  backend.appendRaw(Json{{"id", "c"}, {"label", "Work"}, {"isDefault", true}});
  // Defaults first, otherwise in the server's order: b and c are flagged and keep their order,
  // then a. The entry without an id and the bare text are gone.
  EXPECT_EQ(loaded(), (QStringList{"b", "c", "a"}));
  EXPECT_EQ(container.read(defaultPlaceProvider)->id, "b");
}

TEST_F(PlacesStateTest, TheDefaultPlaceIsTheFirstFlaggedElseTheFirstElseNone) {
  EXPECT_EQ(loaded(), QStringList());
  EXPECT_FALSE(container.read(defaultPlaceProvider));
  backend.seed(Json{{"id", "a"}, {"label", "Gym"}});
  backend.seed(Json{{"id", "b"}, {"label", "Home"}});
  // The empty list is already held, so the seeded places only show after a refresh.
  run(places()->refresh());
  EXPECT_EQ(container.read(defaultPlaceProvider)->id, "a");
}

TEST_F(PlacesStateTest, AnAddedPlaceTakesItsSortedPlaceAndTheListLoadsAgain) {
  backend.seedUsual();
  EXPECT_EQ(loaded(), (QStringList{"pl-1", "pl-2"}));
  auto added = run(places()->add(draft("Gym", true)));
  ASSERT_TRUE(added->value);
  EXPECT_EQ(added->value->id, "pl-3");
  EXPECT_EQ(ids(), (QStringList{"pl-1", "pl-3", "pl-2"}));
  // One request from the first load and one after the add.
  EXPECT_EQ(services.http->requestsTo("GET", "/v1/places").size(), 2);
  EXPECT_EQ(backend.places().last()["lat"], nullptr);

  auto edited = run(places()->edit(QStringLiteral("pl-2"), draft("Office 2")));
  ASSERT_TRUE(edited->value);
  EXPECT_EQ(edited->value->label, "Office 2");
  // The last request is a GET and not the PATCH, so an edit also loads the list again.
  EXPECT_EQ(services.http->lastRequest().method, "GET");
}

TEST_F(PlacesStateTest, AWriteAnsweredWithoutAPlaceFailsAndChangesNothing) {
  backend.seedUsual();
  loaded();
  // Three ways to be no place: an object without an id, an array, and an id with a blank label.
  // All of them fail with the same message, even the last, which does have an id.
  for (const Json& reply : {Json{{"label", "Home"}}, Json::array(), Json{{"id", "x"}, {"label", " "}}}) {
    backend.replyToWrites(reply);
    auto out = run(places()->add(draft("Gym")));
    ASSERT_TRUE(out->errorAs<FormatError>()) << reply.dump();
    EXPECT_STREQ(out->errorAs<FormatError>()->what(), "The server sent a place without an id.");
    EXPECT_EQ(ids(), (QStringList{"pl-1", "pl-2"}));
  }
}

TEST_F(PlacesStateTest, AFailedDeleteRestoresExactlyTheListShownBefore) {
  backend.seed(Json{{"id", "a"}, {"label", "Gym"}});
  backend.seed(Json{{"id", "b"}, {"label", "Home"}, {"isDefault", true}});
  backend.seed(Json{{"id", "c"}, {"label", "Work"}});
  EXPECT_EQ(loaded(), (QStringList{"b", "a", "c"}));
  // The one-second delay leaves time to see the list while the delete is unanswered; an immediate
  // failure would put the row back before a check could run.
  FakeHttpClient::Reply slowFailure = FakeHttpClient::Reply::status(500);
  slowFailure.delay(1s);
  services.http->on("DELETE", "/v1/places/a", slowFailure);
  auto out = testing::start(places()->remove(QStringLiteral("a")));
  clock.flush();
  EXPECT_EQ(ids(), (QStringList{"b", "c"})) << "gone at once";
  clock.advance(1s);
  ASSERT_TRUE(out->done);
  EXPECT_TRUE(out->error);
  // The row returns between b and c, where it was. Appending it to the current list would have
  // given b, c, a.
  EXPECT_EQ(ids(), (QStringList{"b", "a", "c"}));
}

TEST_F(PlacesStateTest, ADeleteBeforeTheListLoadedChangesNothingAndFailsAloud) {
  backend.seedUsual();
  FakeHttpClient::Reply slowList = FakeHttpClient::Reply::json(Json{{"items", backend.places()}});
  slowList.delay(1s);
  // Holds the list back for a second, so the delete fails while there is still nothing to take a
  // row from or to restore.
  services.http->on("GET", "/v1/places", slowList);
  backend.failNext("DELETE", 500);
  auto out = run(places()->remove(QStringLiteral("pl-1")));
  EXPECT_TRUE(out->error);
  // Neither the delete nor its failure may leave a list behind, not even an empty one, as that
  // would look like a loaded one.
  EXPECT_EQ(ids(), QStringList{"(none)"});
  // The load that was under way isn't disturbed and still delivers both places.
  clock.advance(1s);
  EXPECT_EQ(ids(), (QStringList{"pl-1", "pl-2"}));
}

TEST_F(PlacesStateTest, ARefreshThatFailsLeavesTheListAndShowsNoError) {
  backend.seedUsual();
  loaded();
  backend.failLists(500);
  run(places()->refresh());
  EXPECT_EQ(ids(), (QStringList{"pl-1", "pl-2"}));
  // The error of a failed refresh is kept out of the state, since the older list is still good to
  // show.
  EXPECT_FALSE(container.read(placesProvider).hasError());

  // With nothing shown yet, the failure is what shows.
  Container fresh(services.overrides());
  // This container uses the same failing services but has no list of its own to fall back on.
  fresh.read(placesProvider);
  clock.advance(1min);
  EXPECT_TRUE(fresh.read(placesProvider).hasError());
}

TEST_F(PlacesStateTest, IdsThatWouldNameAnotherPathAreRefused) {
  // Goes to the API client directly. Reading the list would send a GET and spoil the check below
  // that no request was made.
  auto api = container.read(placesApiProvider);
  // Dot segments are resolved away in a URL: "/v1/places/.." means "/v1/", so the DELETE would
  // reach another path. Such ids fail before anything is sent.
  for (const char* id : {".", ".."}) {
    auto out = run(api->remove(QString::fromLatin1(id)));
    EXPECT_TRUE(out->errorAs<FormatError>()) << id;
  }
  EXPECT_TRUE(services.http->requests().isEmpty());
  backend.seed(Json{{"id", "a/b"}, {"label", "Odd"}});
  EXPECT_FALSE(run(api->remove(QStringLiteral("a/b")))->error);
  // The slash is sent as %2F, which keeps the id a single path segment. The fully encoded form is
  // compared because the decoded path would read "a/b" either way.
  EXPECT_EQ(services.http->lastRequest().url.path(QUrl::FullyEncoded), "/v1/places/a%2Fb");
}

}  // namespace
}  // namespace vemba
