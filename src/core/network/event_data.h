#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string_view>

#include "core/utils/json_fwd.h"

namespace vemba {

// The "data" object of one live event, kept as parsed from its frame so that each feature reads the
// members it needs straight into typed values, without a second parse. Readers are lenient like the
// record readers: a missing or mistyped member reads as the fallback, a string member of another type
// as that value's JSON text. Copies share the parsed frame.
class EventData {
public:
  // An empty object.
  EventData();
  // A copy of the record; anything but an object reads as an empty object.
  EventData(const Json& record);  // NOLINT(google-explicit-constructor): events are written as records in tests

  bool empty() const;
  QString string(std::string_view key, const QString& fallback = {}) const;
  std::optional<QString> stringOrNull(std::string_view key) const;
  int integer(std::string_view key, int fallback = 0) const;
  bool boolean(std::string_view key, bool fallback = false) const;
  // What the member is, for readers whose rules depend on a member's type (an object or not, a
  // number rather than a numeric text). A missing member is none of them.
  bool isObject(std::string_view key) const;
  bool isString(std::string_view key) const;
  bool isNumber(std::string_view key) const;
  bool isArray(std::string_view key) const;
  // A member other than null.
  bool has(std::string_view key) const;
  // A number member as it stands (no rounding); none for anything else, numeric texts included.
  std::optional<double> number(std::string_view key) const;
  // A text member read as an ISO-8601 date-time (readDateOrNull); none for anything else.
  std::optional<QDateTime> dateOrNull(std::string_view key) const;
  // The list under key, each element in its text form as the record readers give it; none when it is
  // no list.
  std::optional<QStringList> strings(std::string_view key) const;
  // The object under key, or an empty object.
  EventData object(std::string_view key) const;
  // The objects of the list under key, other elements dropped; empty when it is no list.
  QList<EventData> objects(std::string_view key) const;
  // The whole object as a record, for readers of full records.
  Json json() const;

  friend bool operator==(const EventData& a, const EventData& b);
  friend bool operator==(const EventData& a, const Json& b);

  // The parsed object (event_data_node.h).
  struct Node;
  explicit EventData(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  // None for an empty object made without a frame.
  const Node* node() const { return node_.get(); }

private:
  std::shared_ptr<const Node> node_;
};

}  // namespace vemba
