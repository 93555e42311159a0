#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"
#include "features/conversations/domain/shared_optional.h"
#include "features/foryou/domain/foryou_parts.h"
#include "features/foryou/domain/foryou_tracker.h"

namespace vemba {

struct ForYouFact {
  QString label;
  QString value;
  bool operator==(const ForYouFact&) const = default;
};

struct ForYouSource {
  QString publisher;
  QString title;
  QString url;
  std::optional<QString> date;
  int credibility = 100;
  bool operator==(const ForYouSource&) const = default;
};

// One card of the For You deck, read leniently from the server's JSON (never written back: the cache
// keeps the server's own body). Compared by value over every field.
struct ForYouCard {
  QString id;
  ForYouCategory category = ForYouCategory::other;
  ForYouStatus status = ForYouStatus::watching;
  QString title;
  std::optional<QString> subtitle;
  int homeRows = 2;
  QString body;
  QList<ForYouFact> facts;
  std::optional<QString> actionsLabel;
  QList<ForYouAction> actions;
  QList<ForYouSource> sources;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> expiresAt;
  std::optional<QDateTime> startsAt;
  std::optional<QDateTime> endsAt;
  std::optional<ForYouTier> tier;
  std::optional<QString> rawTier;
  std::optional<QString> kind;
  std::optional<QString> label;
  QList<ForYouRow> rows;
  std::optional<QString> app;
  std::optional<QString> signature;
  bool signatureImage = false;
  bool hidesWhenRead = false;
  QStringList needs;
  std::optional<QString> badge;
  QStringList chips;
  std::optional<QString> account;
  ForYouLayout layout;
  SharedOptional<ForYouCard> full;  // one level only: a full version has no full version
  std::optional<ForYouTracker> tracker;

  // None for a non-object, or without a non-empty id and readable title.
  static std::optional<ForYouCard> tryParse(const Json& value);
  static std::optional<ForYouCard> tryRead(const foryou_json::Node& value);
  ForYouCard copyWith(QList<ForYouAction> nextActions) const {
    ForYouCard copy = *this;
    copy.actions = std::move(nextActions);
    return copy;
  }

  bool isKind(const char* name) const { return kind == QLatin1String(name); }
  bool isReplyDraft() const { return isKind("reply_drafts"); }
  bool isPendingReply() const { return isReplyDraft() && !needs.isEmpty(); }
  bool isWhatsAppSummary() const { return isKind("wa_summary"); }
  bool isWhatsAppReply() const { return isKind("wa_reply"); }
  bool isCab() const { return isKind("meetings"); }
  bool isList() const;
  std::optional<ForYouAction> toggle() const;
  std::optional<QString> chipLabel() const;
  std::optional<QString> tierLabel() const { return foryou::tierLabelFor(tier, rawTier); }
  std::optional<QString> doneLabel() const;

  bool operator==(const ForYouCard&) const = default;
};

}  // namespace vemba
