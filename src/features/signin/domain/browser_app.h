#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/tasks/domain/browser_task.h"
#include "features/signin/domain/connector_section.h"
#include "features/signin/domain/saved_session.h"

namespace vemba {

enum class SignInMethod { phone, email, google, apple, password };
// "phone", "email", ...: what analytics and the server receive.
QString wireName(SignInMethod method);
QString label(SignInMethod method);

enum class SignInStep { working, needsCode, needsYou, done, failed, start };
// Which wait message the in-chat sign-in shows.
enum class SignInWait { ask, opening, usingKnown, code, method };
// How the manage sheet was closed.
enum class ManageChoice { reconnect, disconnected };

// One of the sites the assistant signs in to in its own browser. Values exist only in browserApps().
struct BrowserApp {
  QString id;
  QString name;
  QString glyph;
  ConnectorSection section = ConnectorSection::utilities;
  std::optional<QString> ownBlurb;
  QString site;
  QStringList extraSites;
  QString startUrl;
  QString reason;
  std::optional<QList<SignInMethod>> methods;
  bool connectFirst = false;

  bool operator==(const BrowserApp&) const = default;

  QStringList sites() const;
  QString blurb() const;
  QString logoAsset() const;
  bool phoneOnly() const;
  bool takesEmail() const;
  // Google and Apple among the methods, in order; both when the app lists none.
  QList<SignInMethod> otherMethods() const;
  // Whether the host is one of the app's sites or a subdomain of one. A parent of a site ("com", or
  // "co.in" for a site under it) is not the site: matching it would hand one service's sign-in to another.
  bool isOn(const QString& host) const;
  // The first saved sign-in, in list order, on one of the app's sites.
  std::optional<SavedSession> sessionIn(const QList<SavedSession>& sessions) const;
};

// The 15 apps in table order.
const QList<BrowserApp>& browserApps();
std::optional<BrowserApp> browserAppById(const QString& id);
// The app an address belongs to: the first in table order that is on its host.
std::optional<BrowserApp> browserAppAt(const std::optional<QString>& address);

// A 10-digit mobile number from what was typed ("+91 98765-43210", "098765 43210"), or none.
std::optional<QString> mobileDigits(const QString& text);
// The trimmed address when it reads as one (something@something.something, no blanks), or none.
std::optional<QString> emailAddress(const QString& text);

QString signInGoal(const BrowserApp& app, SignInMethod method);
// What a failed sign-in task says; status and outcome are wire texts.
QString signInFailure(const BrowserApp& app, const std::optional<QString>& error,
                      const std::optional<QString>& outcome, const QString& status);

// The app a starting task should offer to connect first, or none.
std::optional<BrowserApp> appToConnectFirst(const BrowserTask& task, bool askedInChat,
                                            const std::optional<QString>& page, bool phoneKnown,
                                            const std::optional<QList<SavedSession>>& saved, int stepsTaken);

SignInWait signInWait(const BrowserApp& app, const std::optional<SignInMethod>& method,
                      const std::optional<QString>& phoneEnding, bool numberSentWithoutMethod, bool codeAwaited);

// The first saved password whose site (written as a full address or a bare host) is on the app.
std::optional<SavedPassword> vaultLoginFor(const BrowserApp& app, const QList<SavedPassword>& passwords);
// "a•••@example.com", "•••• 3210", "+9•••", "•••".
QString maskedAccount(const QString& account);

}  // namespace vemba
