/*
 * Interprets how an attempt to connect an app or add an account ended. A consent outcome becomes a
 * result, and a result or account outcome becomes the message shown to the user, or none.
 * Alongside this it builds the analytics properties, words a failed account addition and checks a
 * consent address before use. The functions keep no state, so whatever they need, such as the apps
 * connected before and after, has to be passed in.
 */
#include "features/apps/domain/connect_outcomes.h"

#include <QUrl>

#include <algorithm>

#include "core/network/api_exception.h"
#include "features/apps/domain/app_errors.h"

namespace vemba {

namespace {

// Takes the list by value, so sorting leaves the caller's order alone. Sorted output makes equal
// sets of apps look the same in analytics.
Json sortedSlugs(QStringList slugs) {
  std::sort(slugs.begin(), slugs.end());
  Json out = Json::array();
  for (const QString& s : slugs) out.push_back(s.toStdString());
  return out;
}

bool tooManyAccounts(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    // The code is optional, and an absent one compares unequal to the string, so an error without
    // a code gives false.
    return e.code() == QStringLiteral("too_many_accounts");
  } catch (...) {
  }
  return false;
}

}  // namespace

QString nameOf(ConnectResult result) {
  switch (result) {
    case ConnectResult::connected: return QStringLiteral("connected");
    case ConnectResult::alreadyConnected: return QStringLiteral("alreadyConnected");
    case ConnectResult::notConnected: return QStringLiteral("notConnected");
    case ConnectResult::openedOutside: return QStringLiteral("openedOutside");
    case ConnectResult::failed: return QStringLiteral("failed");
  }
  return {};
}

QString nameOf(AddAccountOutcome outcome) {
  switch (outcome) {
    case AddAccountOutcome::added: return QStringLiteral("added");
    case AddAccountOutcome::alreadyConnected: return QStringLiteral("alreadyConnected");
    case AddAccountOutcome::notAdded: return QStringLiteral("notAdded");
    case AddAccountOutcome::openedOutside: return QStringLiteral("openedOutside");
    case AddAccountOutcome::failed: return QStringLiteral("failed");
  }
  return {};
}

ConnectResult connectResultOf(ConsentOutcome outcome, const std::optional<QString>& slug, bool connectedNow) {
  switch (outcome) {
    case ConsentOutcome::failed: return ConnectResult::failed;
    case ConsentOutcome::alreadyConnected: return ConnectResult::alreadyConnected;
    case ConsentOutcome::openedOutside: return ConnectResult::openedOutside;
    case ConsentOutcome::returned:
    case ConsentOutcome::closed:
      // With a known slug the actual connection state decides, not how the page ended: a page
      // closed by hand still counts as connected if connectedNow is true, and a return without a
      // connection counts as notConnected.
      if (slug) return connectedNow ? ConnectResult::connected : ConnectResult::notConnected;
      // Without a slug there is no state to look up, so the way the page ended is the only
      // evidence.
      return outcome == ConsentOutcome::returned ? ConnectResult::connected : ConnectResult::notConnected;
  }
  return ConnectResult::failed;
}

// Absent values leave their keys out instead of sending null; "source" is the one key that is
// always present.
Json connectEventProperties(const std::optional<QString>& app, const std::optional<QStringList>& before,
                            AppEntry source, const std::optional<QStringList>& after,
                            const std::optional<QString>& result) {
  Json out = Json::object();
  if (app) out["app"] = app->toStdString();
  out["source"] = wireName(source).toStdString();
  if (result) out["result"] = result->toStdString();
  if (before) {
    out["connected_apps_before"] = sortedSlugs(*before);
    out["connected_apps_count_before"] = before->size();
    // True only for a known, empty list. When the earlier apps are unknown the key is missing,
    // which keeps "unknown" apart from "had none".
    out["first_app"] = before->isEmpty();
  }
  if (after) {
    out["connected_apps_after"] = sortedSlugs(*after);
    out["connected_apps_count_after"] = after->size();
  }
  // Needs both lists. With gmail before and slack and gmail after, this gives ["slack"]; an app
  // that disappeared in between is not reported here.
  if (before && after) {
    QStringList fresh;
    for (const QString& slug : *after)
      if (!before->contains(slug)) fresh.append(slug);
    out["newly_connected"] = sortedSlugs(fresh);
  }
  return out;
}

// An attempt that ended without a connection gives no message, so callers must handle an empty
// result.
std::optional<ConnectFeedback> connectFeedback(const QString& appName, ConnectResult result) {
  using K = ConnectFeedback::Kind;
  switch (result) {
    case ConnectResult::connected: return ConnectFeedback{K::success, appName + QStringLiteral(" is connected.")};
    case ConnectResult::alreadyConnected:
      return ConnectFeedback{K::success, appName + QStringLiteral(" is already connected.")};
    case ConnectResult::notConnected: return std::nullopt;
    case ConnectResult::openedOutside:
      return ConnectFeedback{K::info, QStringLiteral("Finish signing in to ") + appName +
                                          QStringLiteral(" in your browser, then come back.")};
    case ConnectResult::failed:
      return ConnectFeedback{K::error, QStringLiteral("Couldn't open the sign-in page for ") + appName +
                                           QStringLiteral(".")};
  }
  return std::nullopt;
}

// When the address is unknown, a new account is announced by the app's name, but an existing one
// gets a general sentence, because the app's name would not say which account is meant. An account
// that was already there is info here, whereas connectFeedback treats an already connected app as
// success.
std::optional<ConnectFeedback> addAccountFeedback(const QString& appName, const std::optional<QString>& address,
                                                  AddAccountOutcome outcome) {
  using K = ConnectFeedback::Kind;
  switch (outcome) {
    case AddAccountOutcome::added:
      return ConnectFeedback{K::success, address.value_or(appName) + QStringLiteral(" is connected.")};
    case AddAccountOutcome::alreadyConnected:
      return ConnectFeedback{K::info, address ? *address + QStringLiteral(" is already connected.")
                                              : QStringLiteral("That account is already connected.")};
    case AddAccountOutcome::notAdded: return std::nullopt;
    case AddAccountOutcome::openedOutside: return connectFeedback(appName, ConnectResult::openedOutside);
    case AddAccountOutcome::failed: return connectFeedback(appName, ConnectResult::failed);
  }
  return std::nullopt;
}

// The limit is recognised by the back-end's error code alone. The 6 is only part of the sentence,
// so it has to be edited by hand if the limit changes.
QString addAccountFailure(const std::exception_ptr& error, const QString& appName) {
  if (tooManyAccounts(error)) return QStringLiteral("You can connect up to 6 accounts.");
  return appErrorMessage(error, AppAction::connect, appName);
}

// Surrounding spaces are ignored, but the rest is parsed strictly. A bare path such as "/start"
// has no host and is refused, and so is any scheme other than http or https, whatever its letter
// case.
bool consentAddressOk(const QString& url) {
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  const QString scheme = parsed.scheme().toLower();
  return scheme == u"https" || scheme == u"http";
}

}  // namespace vemba
