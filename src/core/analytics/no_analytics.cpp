/*
 * Each operation is a coroutine whose body is a bare co_return, so its task finishes without error
 * or suspension and can be awaited like that of a working service.
 */
#include "core/analytics/no_analytics.h"

namespace vemba {

QCoro::Task<> NoAnalytics::capture(QString, std::optional<Json>) { co_return; }

QCoro::Task<> NoAnalytics::identify(QString, std::optional<Json>, std::optional<Json>) { co_return; }

QCoro::Task<> NoAnalytics::setPersonProperties(Json) { co_return; }

QCoro::Task<> NoAnalytics::reset() { co_return; }

QCoro::Task<> NoAnalytics::pushOpened(std::optional<QString>, std::optional<QString>, Json) { co_return; }

QCoro::Task<> NoAnalytics::forgetPushToken() { co_return; }

}  // namespace vemba
