#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/utils/json.h"
#include "support/fake_backend.h"

namespace vemba {

// The discover and memory import parts of a FakeBackend, holding their records: the feed with the
// saved ids, the usage events heard, chats started, and the import prompt, review and saved facts.
class DiscoverBackend {
public:
  explicit DiscoverBackend(FakeBackend& backend);

  // The feed's ideas and categories; saved ids are kept by the backend.
  void setFeed(Json categories, Json ideas, QString picked = {});
  // What the review of any pasted text proposes.
  void setReview(Json review) { review_ = std::move(review); }

  const QStringList& saved() const { return saved_; }
  // Every event's kind, in the order heard.
  QStringList eventKinds() const;
  // The first message of each chat started.
  const QStringList& chats() const { return chats_; }
  // The texts and the facts' bodies of each save, in order.
  const QList<Json>& saves() const { return saves_; }
  const QList<Json>& reviews() const { return reviews_; }

  static inline const QString kPrompt = QStringLiteral("Tell me everything you know about me.");

private:
  void routeSaved(const QString& id);

  FakeBackend& backend_;
  Json categories_ = Json::array();
  Json ideas_ = Json::array();
  QString picked_;
  QStringList saved_;
  QList<Json> events_;
  QStringList chats_;
  Json review_ = Json{{"items", Json::array()}};
  QList<Json> reviews_;
  QList<Json> saves_;
  int memories_ = 0;
};

}  // namespace vemba
