#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/network/api_client.h"
#include "features/mail/domain/mail_view.h"

namespace vemba {

// The mail reader's calls: one email, its thread, the download address of an attachment.
class MailApi {
public:
  explicit MailApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // GET /v1/mail/<id>; "mailbox" only when non-empty, "images=1" only when asked.
  QCoro::Task<MailOpened> open(QString id, bool images, std::optional<QString> mailbox) const;
  // GET /v1/mail/<id>/thread with "threadId" and "mailbox" always sent.
  QCoro::Task<QList<MailView>> thread(MailView mail) const;
  // GET /v1/mail/<id>/files/<fileId> with "mailbox" and "name" always sent: the reply's "url".
  QCoro::Task<QString> fileUrl(MailView mail, MailFile file) const;

  // "/v1/mail/" and the id as one segment; "." and ".." would name another path of the API.
  static QString pathOf(const QString& id);

private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace vemba
