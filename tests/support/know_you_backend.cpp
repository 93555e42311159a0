/*
 * Answers three GET paths from in-memory fixtures, over either a loopback back-end or an HTTP
 * client in virtual time. Both serveOn overloads register handlers that lead into handle(), which
 * takes the user from the bearer token, looks up that user's fixture and then lets a fault on the
 * path override the result. Fixtures and faults are read when a request arrives, so they can
 * change after serveOn. The handlers capture `this`, so the object must outlive the last request.
 */
#include "support/know_you_backend.h"

#include <QUrl>

#include "core/utils/json_helpers.h"
#include "support/fake_backend.h"
#include "support/fake_http_client.h"

namespace vemba {

namespace {

const QString kProfile = QStringLiteral("/v1/me/profile");
const QString kWorld = QStringLiteral("/v1/me/world");
const QString kDayMap = QStringLiteral("/v1/daymap");

// A QDateTime built without a zone is in local time, so 13:30 means half past one on the clock of
// the machine running the test.
std::string at(const QDate& date, int hour, int minute) {
  return iso(QDateTime(date, QTime(hour, minute))).toStdString();
}

}  // namespace

void KnowYouBackend::serveOn(FakeBackend& backend) {
  for (const QString& path : {kProfile, kWorld, kDayMap})
    backend.on("GET", path, [this, path](const BackendRequest& r) {
      // The handler holds its own copy of `path`, since the loop variable refers into a temporary
      // list that is gone once serveOn returns.
      const Answer a = handle(path, r.query, r.header("authorization"));
      BackendReply reply = BackendReply::json(a.body, a.status);
      if (a.delay.count() > 0) reply.headDelay(a.delay);
      return reply;
    });
}

void KnowYouBackend::serveOn(FakeHttpClient& http) {
  for (const QString& path : {kProfile, kWorld, kDayMap})
    http.on("GET", path, [this, path](const HttpRequest& r) {
      // This transport hands over the whole URL, so the query is parsed here to give handle() the
      // same input as the loopback route.
      const Answer a = handle(path, QUrlQuery(r.url), headerValue(r.headers, "Authorization"));
      FakeHttpClient::Reply reply = FakeHttpClient::Reply::json(a.body, a.status);
      if (a.delay.count() > 0) reply.delay(a.delay);
      return reply;
    });
}

KnowYouBackend::Answer KnowYouBackend::handle(const QString& path, const QUrlQuery& query,
                                              const QByteArray& authorization) {
  QString user = QStringLiteral("u1");
  // "Bearer token-u2" loses seven characters, then six, and leaves "u2". A missing header, another
  // scheme or a token without the "token-" prefix keeps "u1".
  const QByteArray token = authorization.startsWith("Bearer ") ? authorization.mid(7) : QByteArray();
  if (token.startsWith("token-")) user = QString::fromUtf8(token.mid(6));
  const QString date = query.queryItemValue(QStringLiteral("date"), QUrl::FullyDecoded);
  // Noted before faults are applied, so a day request that is made to fail still shows in
  // daysAsked(). A request without a date adds an empty string.
  if (path == kDayMap) asked_.append(date);
  Answer answer;
  if (path == kProfile) answer.body = profiles_.value(user, Json::object());
  if (path == kWorld) answer.body = worlds_.value(user, Json{{"areas", Json::array()}});
  if (path == kDayMap) {
    // Text that is no ISO date parses to a null QDate, so the lookup misses unless a day was set
    // under a null date. The empty day then echoes the text as it was sent.
    const QDate day = QDate::fromString(date, Qt::ISODate);
    answer.body = days_.value(user).value(day, Json{{"date", date.toStdString()}, {"items", Json::array()}});
  }
  // Status is applied last and wins over a body: a fault with status 503, a delay of 200 ms and a
  // body answers 503 with the "failed" error after 200 ms, and its body is lost. A fault with just
  // a delay keeps the normal answer.
  if (faults_.contains(path)) {
    const Fault& fault = faults_[path];
    answer.delay = fault.delay;
    if (fault.body) answer.body = *fault.body;
    if (fault.status) {
      answer.status = *fault.status;
      answer.body = Json{{"error", {{"code", "failed"}, {"message", "The service could not say."}}}};
    }
  }
  return answer;
}

// Sets no days, so /v1/daymap still answers empty ones until setDay is called for this user.
void KnowYouBackend::seedUsual(const QString& user) {
  setProfile(Json{{"summary", "  You eat vegetarian, fly aisle and like your coffee strong.  "}, {"understanding", 62}}, user);
  setWorld(usualWorld(), user);
}

Json KnowYouBackend::usualWorld() {
  // Shared by the "Coffee" and "Blank" units. The second entry has neither id nor date, the third
  // has an id but no date.
  const Json evidence = Json::array({
      Json{{"id", "m1"}, {"text", "Ordered oat flat whites"}, {"createdAt", "2025-06-10T08:00:00Z"}},
      Json{{"text", "A memory without an id"}},
      Json{{"id", "m2"}, {"text", "Said no to beef"}},
  });
  // Values here differ in form as well as content: padded and blank strings, a bare 7 among the
  // tags, a confidence above 1 and one given as text. The affinity list has six entries, one of
  // them blank, so five carry text.
  const Json food{
      {"key", "food"},
      {"title", "Food"},
      {"summary", "  Vegetarian, strong coffee, late dinners.  "},
      {"tags", Json::array({Json{{"label", "Vegetarian"}, {"icon", "leaf"}}, Json{{"label", " Coffee "}},
                            Json{{"label", "   "}, {"icon", "pizza"}}, Json{{"label", "Pizza"}, {"icon", "nothing-known"}}, 7})},
      {"affinity", Json::array({"Bloom", " green box ", " ", "Blue Tokai", "Third Wave", "Subko"})},
      {"units", Json::array({
                    Json{{"topic", "Coffee"}, {"statement", "You like it strong"}, {"confidence", 0.125}, {"memories", evidence}},
                    Json{{"topic", "Diet"}, {"statement", "  You eat vegetarian  "}, {"action", "I leave meat out of orders."},
                         {"confidence", 1.5}},
                    Json{{"topic", "Time"}, {"statement", "You eat late"}, {"confidence", "0.9"}},
                    Json{{"topic", "Blank"}, {"statement", "   "}, {"confidence", 0.99}, {"memories", evidence}},
                })},
  };
  const Json travel{{"key", "travel"},
                    {"title", "Travel"},
                    {"summary", "Aisle seats, early flights."},
                    {"tags", Json::array({Json{{"label", "Aisle"}, {"icon", "seat"}}})},
                    {"units", Json::array({Json{{"topic", "Seats"}, {"statement", "You pick the aisle"}, {"confidence", 0.8}}})}};
  // "health" lacks the "units" key while "money" has an empty array, so both forms of an area
  // without units occur.
  return Json{{"areas", Json::array({
                            Json{{"key", "health"}, {"title", "Health"}, {"summary", "Not yet"}},
                            food,
                            Json{{"title", "No key"}, {"units", Json::array({Json{{"statement", "Lost"}, {"confidence", 1}}})}},
                            travel,
                            Json{{"key", "money"}, {"title", "Money"}, {"units", Json::array()}},
                            "not an area",
                        })}};
}

// The items are not in time order: 13:30 comes first, then 7:00 and 9:00. "Standup" starts and
// ends at 9:00, and "Call Mom" ends at 17:59, a minute before it starts. "Event" and "Tentative"
// differ from the usual values just by their capital letter. The result is returned, not stored;
// pass it to setDay to serve it.
Json KnowYouBackend::mixedDay(const QDate& date) {
  return Json{
      {"date", date.toString(Qt::ISODate).toStdString()},
      {"summary", "  A full morning, then room to breathe.  "},
      {"calendarConnected", "false"},
      {"items", Json::array({
                    Json{{"kind", "event"}, {"title", "Lunch with Meera"}, {"start", at(date, 13, 30)}, {"end", at(date, 14, 15)},
                         {"location", " Toit, Indiranagar "}, {"certainty", "tentative"}},
                    Json{{"kind", "routine"}, {"title", "Gym"}, {"start", at(date, 7, 0)}, {"end", at(date, 8, 0)},
                         {"certainty", "flexible"}, {"source", "Your routine"}},
                    Json{{"kind", "event"}, {"title", "Standup"}, {"start", at(date, 9, 0)}, {"end", at(date, 9, 0)},
                         {"location", "Zoom"}, {"source", "Google Calendar"}, {"certainty", "fixed"}},
                    Json{{"kind", "free"}, {"start", at(date, 10, 0)}, {"end", at(date, 12, 0)}},
                    Json{{"kind", "free"}, {"title", "Quiet afternoon"}, {"start", at(date, 15, 0)}, {"end", at(date, 17, 0)}},
                    Json{{"kind", "event"}, {"title", "Call Mom"}, {"start", at(date, 18, 0)}, {"end", at(date, 17, 59)},
                         {"location", "   "}},
                    Json{{"kind", "Event"}, {"title", "Dinner plan"}, {"start", at(date, 20, 0)}, {"end", at(date, 21, 0)},
                         {"certainty", "Tentative"}},
                    Json{{"kind", "event"}, {"title", "  "}, {"start", at(date, 11, 0)}},
                    Json{{"kind", "event"}, {"title", "No start"}},
                    42,
                })},
  };
}

// Carries no "date" key, unlike mixedDay() and the default empty day; the date shows just in the
// start and end of the one stretch. Here "calendarConnected" is a real boolean.
Json KnowYouBackend::freeDay(const QDate& date) {
  return Json{{"summary", "Nothing much."},
              {"calendarConnected", false},
              {"items", Json::array({Json{{"kind", "free"}, {"start", at(date, 9, 0)}, {"end", at(date, 18, 0)}}})}};
}

}  // namespace vemba
