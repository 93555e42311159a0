#pragma once

// For the For You readers and the code that hands them a parsed document; everyone else reads
// records through their `const Json&` entry points.

#include <simdjson.h>

#include <string>
#include <string_view>

#include <QtGlobal>

#include "core/utils/json.h"

namespace vemba::foryou_json {

// A JSON value as the record readers see it: a decoded Json, or an element of simdjson's document
// read in place (a large reply then needs no Json tree at all). Both kinds answer every question
// as the Json that Json::parse gives for the same text would: a repeated key's last value, numbers
// of nlohmann's kinds (a non-negative integer reads as unsigned). A missing member is a null node.
class Node {
public:
  Node() = default;
  explicit Node(const Json& value) : json_(&value) {}
  explicit Node(simdjson::dom::element value) : dom_(value), isDom_(true) {}

  bool isNull() const {
    if (isDom_) return dom_.type() == simdjson::dom::element_type::NULL_VALUE;
    return !json_ || json_->is_null() || json_->is_discarded();
  }
  bool isString() const {
    return isDom_ ? dom_.type() == simdjson::dom::element_type::STRING : json_ && json_->is_string();
  }
  bool isObject() const {
    return isDom_ ? dom_.type() == simdjson::dom::element_type::OBJECT : json_ && json_->is_object();
  }
  bool isArray() const {
    return isDom_ ? dom_.type() == simdjson::dom::element_type::ARRAY : json_ && json_->is_array();
  }
  bool isBool() const {
    return isDom_ ? dom_.type() == simdjson::dom::element_type::BOOL : json_ && json_->is_boolean();
  }
  bool isNumber() const {
    if (!isDom_) return json_ && json_->is_number();
    const auto type = dom_.type();
    return type == simdjson::dom::element_type::INT64 || type == simdjson::dom::element_type::UINT64 ||
           type == simdjson::dom::element_type::DOUBLE;
  }
  // An integer of either sign (nlohmann's is_number_integer).
  bool isInteger() const {
    if (!isDom_) return json_ && json_->is_number_integer();
    const auto type = dom_.type();
    return type == simdjson::dom::element_type::INT64 || type == simdjson::dom::element_type::UINT64;
  }
  // Exactly the boolean true (`== Json(true)`).
  bool isTrue() const { return isBool() && boolean(); }

  // Only for a string.
  std::string_view string() const {
    if (isDom_) return dom_.get_string().value_unsafe();
    return json_->get_ref<const std::string&>();
  }
  // Only for a boolean.
  bool boolean() const { return isDom_ ? dom_.get_bool().value_unsafe() : json_->get<bool>(); }
  // Only for a number: get<double>().
  double number() const;
  // Only for an integer: get<long long>() (an unsigned one past its range wraps, as the cast does).
  long long integer() const;

  // The member (the last of a repeated key), or a null node (also for a non-object).
  Node at(std::string_view key) const;

  // The elements of an array; nothing for any other value. Their count is known before they are read.
  class Items;
  Items items() const;

  // The value as Json::parse would have given it (a copy).
  Json toJson() const;
  // The value as compact JSON text, invalid UTF-8 replaced (Json::dump's replacing form).
  std::string dump() const;

private:
  const Json* json_ = nullptr;
  simdjson::dom::element dom_;
  bool isDom_ = false;
};

class Node::Items {
public:
  class iterator {
  public:
    Node operator*() const { return isDom_ ? Node(*dom_) : Node(*json_); }
    iterator& operator++() {
      if (isDom_)
        ++dom_;
      else
        ++json_;
      return *this;
    }
    bool operator!=(const iterator& other) const { return isDom_ ? dom_ != other.dom_ : json_ != other.json_; }

  private:
    friend class Node;
    Json::const_iterator json_;
    simdjson::dom::array::iterator dom_;  // two default ones compare equal: an empty range
    bool isDom_ = true;
  };

  iterator begin() const { return begin_; }
  iterator end() const { return end_; }
  qsizetype size() const { return size_; }

private:
  friend class Node;
  iterator begin_;
  iterator end_;
  qsizetype size_ = 0;
};

inline Node::Items Node::items() const {
  Items items;
  if (isDom_) {
    simdjson::dom::array array;
    if (dom_.get_array().get(array)) return items;
    items.begin_.dom_ = array.begin();
    items.end_.dom_ = array.end();
    items.size_ = qsizetype(array.size());
  } else if (json_ && json_->is_array()) {
    items.begin_.isDom_ = items.end_.isDom_ = false;
    items.begin_.json_ = json_->cbegin();
    items.end_.json_ = json_->cend();
    items.size_ = qsizetype(json_->size());
  }
  return items;
}

}  // namespace vemba::foryou_json
