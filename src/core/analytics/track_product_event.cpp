/*
 * Sends product events as detached work, so a failed capture task is logged instead of reaching
 * the caller, and builds the error labels and connect timings such events can carry.
 */
#include "core/analytics/track_product_event.h"

#include <cmath>

#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "core/utils/json_helpers.h"

namespace vemba {

void track(Analytics& analytics, QString event, Json properties) {
  std::optional<Json> props;
  // Null, an array or a scalar leaves props unset, just as an empty object does.
  if (properties.is_object() && !properties.empty()) props = std::move(properties);
  // Built before the call because event is moved into capture.
  const QString label = QStringLiteral("[analytics] capture ") + event;
  fireAndLog(analytics.capture(std::move(event), std::move(props)), label);
}

QString errorKind(const std::exception& error) {
  if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
    if (api->code()) return *api->code();
    // Without a server code, status 503 gives "http_503".
    return QStringLiteral("http_") + QString::number(api->statusCode());
  }
  if (dynamic_cast<const NetworkException*>(&error)) return QStringLiteral("network");
  return QStringLiteral("unknown");
}

QString errorKind(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("unknown");
  try {
    // Rethrowing exposes the exception's type; one not derived from std::exception ends as
    // "unknown".
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return errorKind(e);
  } catch (...) {
  }
  return QStringLiteral("unknown");
}

Json connectTiming(bool connected, const QDateTime& now, const std::optional<QDateTime>& startedAt) {
  Json out = Json::object();
  if (startedAt) {
    // 1250 ms gives 12.5, rounded to 13, so 1.3 seconds; a start later than now gives a negative
    // duration.
    const qint64 ms = startedAt->msecsTo(now);
    // Tenths: whole milliseconds / 100, rounded half away from zero (std::round), then / 10.
    const double tenths = std::round(static_cast<double>(ms) / 100.0);
    out["duration_seconds"] = tenths / 10.0;
  }
  if (connected) {
    const std::string at = iso(now).toStdString();
    out["connected_at"] = at;
    out["$set"] = Json{{"last_connected_at", at}};
    out["$set_once"] = Json{{"first_connected_at", at}};
  }
  return out;
}

}  // namespace vemba
