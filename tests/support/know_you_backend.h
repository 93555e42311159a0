#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <optional>

#include "core/utils/json.h"

namespace vemba {

class FakeBackend;
class FakeHttpClient;

// What the server knows of the user and their days, served on a FakeBackend (real loopback transport)
// or a FakeHttpClient (virtual time): GET /v1/me/profile, GET /v1/me/world and GET /v1/daymap?date=...,
// each per user (the user a bearer "token-<uid>" names, else "u1"). A user without fixtures gets an empty
// profile, an empty world and empty days.
class KnowYouBackend {
public:
  // What every request to one path gets instead of its answer, until cleared.
  struct Fault {
    std::optional<int> status;
    std::chrono::milliseconds delay{0};  // the normal answer, this much later
    std::optional<Json> body;            // this body with 200
  };

  void serveOn(FakeBackend& backend);
  void serveOn(FakeHttpClient& http);

  void setProfile(Json profile, const QString& user = QStringLiteral("u1")) { profiles_[user] = std::move(profile); }
  void setWorld(Json world, const QString& user = QStringLiteral("u1")) { worlds_[user] = std::move(world); }
  void setDay(const QDate& date, Json day, const QString& user = QStringLiteral("u1")) {
    days_[user][date] = std::move(day);
  }
  // A profile with a summary and 62 %; a world of five areas: "food" (four units: confidences as a number
  // 0.125, as text, 1.5 and a blank statement; evidence with and without id and date; tags with and without
  // icon and a blank one; six brands), "travel" (one unit, no evidence, no action), "health" and "money"
  // (no units) and one without a key, plus an item that is no object.
  void seedUsual(const QString& user = QStringLiteral("u1"));
  static Json usualWorld();
  // A day of events (with location and source), a routine, tentative and flexible items, free stretches with
  // and without a title, an end before its start, an unknown kind and certainty, unusable items, and
  // "calendarConnected" as the text "false".
  static Json mixedDay(const QDate& date);
  // Only free stretches, the calendar not connected.
  static Json freeDay(const QDate& date);

  void fault(const QString& path, Fault fault) { faults_[path] = std::move(fault); }
  void clearFault(const QString& path) { faults_.remove(path); }
  // Dates asked for, as sent, in order.
  QStringList daysAsked() const { return asked_; }

  struct Answer {
    int status = 200;
    Json body;
    std::chrono::milliseconds delay{0};
  };
  Answer handle(const QString& path, const QUrlQuery& query, const QByteArray& authorization);

private:
  QHash<QString, Json> profiles_;
  QHash<QString, Json> worlds_;
  QHash<QString, QHash<QDate, Json>> days_;
  QHash<QString, Fault> faults_;
  QStringList asked_;
};

}  // namespace vemba
