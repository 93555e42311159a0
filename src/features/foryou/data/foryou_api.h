#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "core/utils/json.h"
#include "features/foryou/domain/announcement.h"
#include "features/foryou/domain/foryou_deck.h"

namespace vemba {

// The deck reply read as a deck, with what the cache keeps of it: the bytes as they came when they
// were UTF-8 JSON (kept without writing the body out again), else the decoded body.
struct ForYouDeckReply {
  ForYouDeck deck;
  Json body;        // null when `text` is set
  QByteArray text;  // empty when the body was not read as sent
};

// The client of the "/v1/foryou" endpoints. Ids in paths are one percent-encoded segment. Failures
// reach the caller unless said otherwise.
class ForYouApi {
public:
  explicit ForYouApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  static QString cardPath(const QString& cardId);

  // The reply of GET "/v1/foryou".
  QCoro::Task<ForYouDeckReply> deckReply() const;
  // The action's outcome, or none when the reply reads as no outcome.
  QCoro::Task<std::optional<ForYouOutcome>> act(QString cardId, QString actionId, bool without = false) const;
  QCoro::Task<> seen(QStringList cardIds, bool read = false) const;
  QCoro::Task<> dismiss(QString cardId) const;
  // Never fails.
  QCoro::Task<> tapPill(QString pillId) const;
  // The conversation to open; none when the reply has none or the server answers 404.
  QCoro::Task<std::optional<QString>> openDrafts() const;
  QCoro::Task<std::optional<QString>> openMeetingInvites() const;
  QCoro::Task<int> meetingInvites() const;
  // Whether a rebuild of the deck was queued.
  QCoro::Task<bool> refresh() const;

private:
  QCoro::Task<std::optional<QString>> openConversation(QString path) const;
  std::shared_ptr<ApiClient> api_;
};

// The client of "/v1/sends/<id>". A reply without a readable send gives none.
class SendsApi {
public:
  explicit SendsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  static QString path(const QString& sendId);

  QCoro::Task<std::optional<PendingSend>> get(QString sendId) const;
  QCoro::Task<std::optional<PendingSend>> stop(QString sendId) const;
  QCoro::Task<std::optional<PendingSend>> now(QString sendId) const;
  QCoro::Task<std::optional<PendingSend>> again(QString sendId) const;

  static std::optional<PendingSend> sendOf(const Json& reply);

private:
  QCoro::Task<std::optional<PendingSend>> post(QString path) const;
  std::shared_ptr<ApiClient> api_;
};

class AnnouncementApi {
public:
  explicit AnnouncementApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<std::optional<Announcement>> live() const;
  QCoro::Task<> tapped(QString id) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<ForYouApi>> forYouApiProvider;
extern const Provider<std::shared_ptr<SendsApi>> sendsApiProvider;
extern const Provider<std::shared_ptr<AnnouncementApi>> announcementApiProvider;

}  // namespace vemba
