#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

#include "core/analytics/analytics.h"

namespace vemba {

// Sends one product event without waiting; an empty map sends the event with no properties at all.
void track(Analytics& analytics, QString event, Json properties = Json::object());

// The short label of an error for event properties: the server's error code, "http_<status>",
// "network" or "unknown".
QString errorKind(const std::exception_ptr& error);
QString errorKind(const std::exception& error);

// The timing properties of a connect attempt: "duration_seconds" (one decimal) when it has a start,
// and when it connected "connected_at" with the person updates "$set"/"$set_once".
Json connectTiming(bool connected, const QDateTime& now, const std::optional<QDateTime>& startedAt = std::nullopt);

}  // namespace vemba
