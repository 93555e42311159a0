/*
 * Turns a caught failure into a sentence for the user and, separately, into a log line. For the
 * sentence a network failure's own message comes first, and other errors get fixed wording chosen
 * by the action. The log line carries the technical detail instead, and logAppError remembers
 * recent lines to hold back repeats.
 */
#include "features/apps/domain/app_errors.h"

#include <QHash>

#include <chrono>

#include "core/async/clock.h"
#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"

namespace vemba {

namespace {

constexpr auto kLogInterval = std::chrono::seconds(10);
// Must stay above kLoadFailed, which is built from it: constants in one source file are
// initialised in the order they are defined.
const QString kTryLater = QStringLiteral("Please try again in a bit.");
const QString kLoadFailed = QStringLiteral("Couldn't load your apps right now. ") + kTryLater;


// Gives nothing for a null pointer or any other exception type, which tells the callers to use
// their own wording.
std::optional<QString> networkMessage(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const NetworkException& e) {
    return e.message();
  } catch (...) {
  }
  return std::nullopt;
}

// Status, code and message are joined by spaces, as in "409 conflict Already linked". A missing
// code leaves two spaces in a row.
QString detailOf(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return QString::number(e.statusCode()) + QLatin1Char(' ') + e.code().value_or(QString()) + QLatin1Char(' ') +
           e.message();
  } catch (...) {
  }
  return errorText(error);
}

}  // namespace

QString actionName(AppAction action) {
  switch (action) {
    case AppAction::connect: return QStringLiteral("connect");
    case AppAction::skipConnect: return QStringLiteral("skipConnect");
    case AppAction::disconnect: return QStringLiteral("disconnect");
    case AppAction::load: return QStringLiteral("load");
    case AppAction::waitlist: return QStringLiteral("waitlist");
  }
  return {};
}

QString appErrorMessage(const std::exception_ptr& error, AppAction action, const std::optional<QString>& appName) {
  if (auto message = networkMessage(error)) return *message;
  // A blank name counts as no name, so "  " reads as "that app". The waitlist sentence leaves the
  // name out instead: "the Calm waitlist" becomes "the waitlist".
  const QString name = appName ? appName->trimmed() : QString();
  const QString that = name.isEmpty() ? QStringLiteral("that app") : name;
  switch (action) {
    case AppAction::connect: return QStringLiteral("Couldn't connect ") + that + QStringLiteral(" right now. ") + kTryLater;
    case AppAction::skipConnect:
      return QStringLiteral("Couldn't skip connecting ") + that + QStringLiteral(" right now. ") + kTryLater;
    case AppAction::disconnect:
      return QStringLiteral("Couldn't disconnect ") + that + QStringLiteral(" right now. ") + kTryLater;
    case AppAction::load: return kLoadFailed;
    case AppAction::waitlist:
      return QStringLiteral("Couldn't add you to the ") + (name.isEmpty() ? QString() : name + QLatin1Char(' ')) +
             QStringLiteral("waitlist right now. ") + kTryLater;
  }
  return kLoadFailed;
}

void logAppError(AppAction action, const std::exception_ptr& error, const std::optional<QString>& app) {
  const QString line = QStringLiteral("[apps] ") + actionName(action) + (app ? QLatin1Char(' ') + *app : QString()) +
                       QStringLiteral(" failed: ") + detailOf(error);
  // A failing refresh repeated by every resume and resync would otherwise fill the log.
  static QHash<QString, QDateTime> lastWritten;
  const QDateTime now = Clock::current().now();
  auto it = lastWritten.find(line);
  // A line written at 12:00:00 is held back at 12:00:09 and written again at 12:00:10. Held-back
  // repeats do not renew the stored time, so a lasting failure still shows up at intervals. If the
  // clock was set back the difference is negative and the line is written.
  if (it != lastWritten.end() && it->isValid() && it->msecsTo(now) >= 0 &&
      it->msecsTo(now) < std::chrono::milliseconds(kLogInterval).count())
    return;
  // Bounds the memory, as lines with varying details would pile up. After a clear, a recent line
  // may appear again before its interval has passed.
  if (lastWritten.size() > 64) lastWritten.clear();
  lastWritten.insert(line, now);
  debugLog(line);
}

// Gives the same sentence as appErrorMessage does for the load action, wrapped as an exception.
AppError friendlyAppError(const std::exception_ptr& error) {
  if (auto message = networkMessage(error)) return AppError(*message);
  return AppError(kLoadFailed);
}

}  // namespace vemba
