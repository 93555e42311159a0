/*
 * Decides where a link from a view opens. openExternalUrl is the way in: externalUri filters the
 * text, the app's own links go to the router, Gmail message links go to the in-app mail screen
 * when that is on, and the rest goes through openInGmail to the desktop. The coroutines hold their
 * view in a QPointer, because it can be destroyed while a launch is awaited.
 */
#include "app/external_links.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrlQuery>

#include "app/routing/deep_links.h"
#include "core/async/fire_and_log.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/widgets/vemba_toast.h"

namespace vemba {
namespace {

bool isGmailWebLink(const QUrl& url) { return url.scheme().toLower() == u"https" && url.host() == gmailWebHost; }

void showIfMounted(const QPointer<QWidget>& context, const QString& message) {
  if (context) showMessage(context, message);
}

}  // namespace

std::optional<QUrl> externalUri(const QString& text) {
  const QString trimmed = text.trimmed();
  const QUrl url(trimmed, QUrl::StrictMode);
  if (trimmed.isEmpty() || !url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  // A bare "example.com" parses as a relative path without a scheme and ends here.
  if (scheme.isEmpty()) return std::nullopt;
  if (scheme == u"http" || scheme == u"https") return url.host().isEmpty() ? std::nullopt : std::optional(url);
  // These schemes have no host; the address or number is the path, so "mailto:?subject=x" is
  // refused.
  if (scheme == u"mailto" || scheme == u"tel") return url.path().isEmpty() ? std::nullopt : std::optional(url);
  // The app's own links never leave the app; the caller hands them to the router.
  if (scheme == u"vemba") return url;
  return std::nullopt;
}

QUrl gmailWebLink(const QUrl& address) {
  QUrlQuery query(address);
  // Without the hint the address is returned as it came, not rebuilt from a parsed query.
  if (!query.hasQueryItem(QStringLiteral("vemba_q"))) return address;
  query.removeAllQueryItems(QStringLiteral("vemba_q"));
  QUrl out = address;
  // "?authuser=1&vemba_q=x" becomes "?authuser=1", while "?vemba_q=x" alone leaves no query.
  if (query.isEmpty())
    out.setQuery(QString());  // a null query: no "?" at all
  else
    out.setQuery(query);
  return out;
}

std::optional<MailLinkTarget> mailLinkTarget(const QUrl& address) {
  if (!isGmailWebLink(address)) return std::nullopt;
  // Takes 10 to 24 hex digits at the very end of the fragment: "inbox/18c2f0a9b7d3e451" matches,
  // "inbox/abc" is too short and stays a plain web link.
  static const QRegularExpression rule(QStringLiteral("(?:^|/)(?:all|inbox)/([0-9a-fA-F]{10,24})\\z"));
  const auto m = rule.match(address.fragment(QUrl::FullyDecoded));
  if (!m.hasMatch()) return std::nullopt;
  MailLinkTarget target{m.captured(1), std::nullopt};
  const QString user = QUrlQuery(address).queryItemValue(QStringLiteral("authuser"), QUrl::FullyDecoded).trimmed();
  // authuser may also be an account index such as 0, which names no mailbox, so only a value with
  // "@" is kept.
  if (user.contains(u'@')) target.mailbox = user;
  return target;
}

QString mailScreenPath(const QString& messageId, const std::optional<QString>& mailbox) {
  // Encoding keeps the id one path segment: "a/b" becomes "a%2Fb".
  QString path = QStringLiteral("/mail/") + QString::fromLatin1(QUrl::toPercentEncoding(messageId));
  if (mailbox) path += QStringLiteral("?mailbox=") + AppRoutes::queryComponent(*mailbox);
  return path;
}

void openMailScreen(QWidget* context, const QString& messageId, const std::optional<QString>& mailbox) {
  if (Router* router = Router::of(context))
    fireAndLog(router->push(mailScreenPath(messageId, mailbox)), QStringLiteral("[links] mail screen failed"));
}

bool mailScreenOn(const QWidget* context) {
  Container* c = Container::find(context);
  if (!c) return false;
  try {
    return c->read(mailScreenOnProvider);
  } catch (...) {
    // A failed read counts as off, so the link still opens outside the app.
    return false;
  }
}

QCoro::Task<bool> openInGmail(QWidget* contextRef, QUrl address) {
  QPointer<QWidget> context(contextRef);
  // Looser than the rule in mailLinkTarget, as it only decides whether the hint is removed, not
  // which message to show.
  static const QRegularExpression message(QStringLiteral("(?:^|/)(?:all|inbox)/[A-Za-z0-9]+\\z"));
  LaunchMode mode = LaunchMode::externalApplication;
  QUrl target = address;
  if (isGmailWebLink(address) && message.match(address.fragment(QUrl::FullyDecoded)).hasMatch()) {
    // The desktop's in-app browser view is the system browser: both modes open it there, without the hint.
    target = gmailWebLink(address);
  }
  bool opened = false;
  try {
    std::shared_ptr<UrlLauncher> launcher;
    if (Container* c = context ? Container::find(context) : nullptr) launcher = c->read(urlLauncherProvider);
    if (launcher)
      opened = co_await launcher->open(target, mode);
    else
      // No container above the view (a view made on its own): the desktop still opens the link.
      opened = QDesktopServices::openUrl(target);
  } catch (...) {
    // An exception from the provider or the launcher ends in the same message as a refused launch.
    opened = false;
  }
  if (!opened) showIfMounted(context, QStringLiteral("Couldn't open ") + gmailWebLink(address).toString());
  co_return opened;
}

QCoro::Task<bool> openExternalUrl(QWidget* contextRef, QString text) {
  QPointer<QWidget> context(contextRef);
  const std::optional<QUrl> uri = externalUri(text);
  if (!uri) {
    // A link of a kind the app never opens (file:, javascript:, …) is as invalid as a malformed one.
    showIfMounted(context, QStringLiteral("That link isn't valid."));
    co_return false;
  }
  if (uri->scheme().toLower() == u"vemba") {
    Router* router = context ? Router::of(context) : nullptr;
    if (!router) co_return false;
    // An app link that maps to no location opens the root screen.
    router->go(deepLinkLocation(*uri).value_or(QStringLiteral("/")));
    co_return true;
  }
  // The switch is read only for links that name a message; with it off, they continue to
  // openInGmail.
  if (const auto mail = mailLinkTarget(*uri); mail && mailScreenOn(context)) {
    openMailScreen(context, mail->messageId, mail->mailbox);
    co_return true;
  }
  co_return co_await openInGmail(context, *uri);
}

// Off unless overridden; startupOverrides makes it follow mailViewOnProvider.
const Provider<bool> mailScreenOnProvider = Provider<bool>("mailScreenOnProvider", [](Ref&) { return false; });

}  // namespace vemba
