#pragma once

#include <QString>

#include <exception>
#include <optional>

#include "core/network/app_exception.h"

namespace vemba {

enum class AppAction { connect, skipConnect, disconnect, load, waitlist };

QString actionName(AppAction action);

// A failed app action worded for the user, carrying only that sentence.
class AppError : public AppException {
public:
  using AppException::AppException;
};

// The sentence for a failed action; a network failure keeps its own message. The server's message of an
// ApiException is not shown.
QString appErrorMessage(const std::exception_ptr& error, AppAction action,
                        const std::optional<QString>& appName = std::nullopt);
// "[apps] <action>[ <app>] failed: <detail>", the same line at most once per kLogInterval.
void logAppError(AppAction action, const std::exception_ptr& error, const std::optional<QString>& app = std::nullopt);
// The error a page shows when the app list failed.
AppError friendlyAppError(const std::exception_ptr& error);

}  // namespace vemba
