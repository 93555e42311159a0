#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/platform/platform_registry.h"
#include "core/platform/system_prompts.h"
#include "core/platform/url_launcher.h"

class QWidget;

namespace vemba {

// Whether mail links open the in-app mail screen. Start-up makes it follow the account's mail-view
// flag (mailViewOnProvider); on its own it is false.
extern const Provider<bool> mailScreenOnProvider;

// The host of Gmail's web client.
inline const QString gmailWebHost = QStringLiteral("mail.google.com");

struct MailLinkTarget {
  QString messageId;
  std::optional<QString> mailbox;
  bool operator==(const MailLinkTarget&) const = default;
};

// The trimmed link when the app may open it at all: http/https with a host, mailto/tel with a path,
// and the app's own vemba: links. Anything else (file:, javascript:, a relative path…) gives nothing.
std::optional<QUrl> externalUri(const QString& text);
// Opens a link: vemba: links go to the router, Gmail message links to the mail screen when it is on,
// everything else to the system. A refused or failed link shows a toast and gives false.
QCoro::Task<bool> openExternalUrl(QWidget* context, QString text);
QCoro::Task<bool> openInGmail(QWidget* context, QUrl address);
// The link without the app's private search hint (`vemba_q`).
QUrl gmailWebLink(const QUrl& address);
std::optional<MailLinkTarget> mailLinkTarget(const QUrl& address);
QString mailScreenPath(const QString& messageId, const std::optional<QString>& mailbox);
void openMailScreen(QWidget* context, const QString& messageId, const std::optional<QString>& mailbox);
bool mailScreenOn(const QWidget* context);

}  // namespace vemba
