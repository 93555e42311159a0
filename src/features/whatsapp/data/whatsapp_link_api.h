#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "features/whatsapp/domain/wa_link.h"

namespace vemba {

// The linked account's endpoints under "/v1/me/whatsapp/link". No POST is repeated after a dropped
// connection or a 502-504: a code, an add or a catch-up asked twice would be done twice. Failures of the
// API client reach the caller unchanged.
class WhatsAppLinkApi {
public:
  static inline const QString kPath = QStringLiteral("/v1/me/whatsapp/link");

  explicit WhatsAppLinkApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // A reply that is not an object fails (FormatError).
  QCoro::Task<WhatsAppLink> status() const;
  QCoro::Task<WaPairCode> pair(QString phone) const;
  QCoro::Task<> unlink() const;
  // One page of a tab's chats; `q` is sent only when not empty.
  QCoro::Task<WaChatPage> chats(WaTab tab, std::optional<QString> cursor = std::nullopt, QString q = QString()) const;
  // The chats the service kept.
  QCoro::Task<QList<WaChat>> saveChats(QStringList chatKeys) const;
  QCoro::Task<QList<WaChat>> newChats() const;
  // The conversation that catches the user up on the chats sent.
  QCoro::Task<QString> addNew(QStringList chatKeys) const;
  QCoro::Task<> dismissNew() const;
  // The chat's picture; none when the service has none (any ApiException). Other failures are raised.
  QCoro::Task<std::optional<QByteArray>> avatar(QString chatKey) const;
  // The catch-up conversation's id, empty when the reply names none.
  QCoro::Task<QString> catchUp() const;

  // "/v1/me/whatsapp/link/chats/<key>/avatar" with the key as one percent-encoded segment; none for "." and
  // "..", which the address would resolve into another path.
  static std::optional<QString> avatarPath(const QString& chatKey);

private:
  std::shared_ptr<ApiClient> api_;
};

// The service does not offer the linked account to this user: a 404.
bool waNotOffered(const std::exception_ptr& error);

extern const Provider<std::shared_ptr<WhatsAppLinkApi>> whatsAppLinkApiProvider;

}  // namespace vemba
