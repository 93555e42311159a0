/*
 * Turns the mail reader's requests into GET calls on the shared API client, and the JSON replies
 * into mail types. Ids that become part of a path go through segment() first, so an unusable one
 * throws before a request is sent. The calls are coroutines that take their arguments by value.
 */
#include "features/mail/data/mail_api.h"

#include <QUrl>

#include "core/network/app_exception.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// Escapes an id for use as one path segment: a/b becomes a%2Fb. The two dot names are refused by
// hand because percent-encoding leaves dots as they are.
QString segment(const QString& id) {
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
    throw AppException(QStringLiteral("That email can't be opened here."));
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

}  // namespace

QString MailApi::pathOf(const QString& id) { return QStringLiteral("/v1/mail/") + segment(id); }

QCoro::Task<MailOpened> MailApi::open(QString id, bool images, std::optional<QString> mailbox) const {
  // A copy in the coroutine's frame: the client lives until the reply is in, even if this MailApi
  // is gone by then.
  std::shared_ptr<ApiClient> api = api_;
  ApiQuery query;
  if (mailbox && !mailbox->isEmpty()) query.append({QStringLiteral("mailbox"), *mailbox});
  if (images) query.append({QStringLiteral("images"), QStringLiteral("1")});
  const Json reply = co_await api->getJson(pathOf(id), std::move(query));
  co_return MailOpened::fromJson(reply);
}

QCoro::Task<QList<MailView>> MailApi::thread(MailView mail) const {
  std::shared_ptr<ApiClient> api = api_;
  ApiQuery query{{QStringLiteral("threadId"), mail.threadId}, {QStringLiteral("mailbox"), mail.mailbox}};
  const Json reply = co_await api->getJson(pathOf(mail.id) + QStringLiteral("/thread"), std::move(query));
  QList<MailView> mails;
  if (reply.is_object())
    if (const auto it = reply.find("mails"); it != reply.end())
      for (const Json& item : asJsonList(*it)) mails.append(MailView::fromJson(item));
  co_return mails;
}

QCoro::Task<QString> MailApi::fileUrl(MailView mail, MailFile file) const {
  std::shared_ptr<ApiClient> api = api_;
  ApiQuery query{{QStringLiteral("mailbox"), mail.mailbox}, {QStringLiteral("name"), file.name}};
  const QString path = pathOf(mail.id) + QStringLiteral("/files/") + segment(file.id);
  const Json reply = co_await api->getJson(path, std::move(query));
  co_return readString(reply, "url");
}

}  // namespace vemba
