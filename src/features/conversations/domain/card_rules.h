#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/media/domain/media_ref.h"
#include "features/conversations/domain/message_card.h"

namespace vemba {

// The caption above a generic card ("Needs your approval", "Connect Gmail", ...).
QString cardKindLabel(const MessageCard& card);
// The title shown when the card's own title reads as empty.
QString cardFallbackTitle(CardKind kind);
// The title a card shows: its readable title, else the fallback of its kind.
QString cardTitle(const MessageCard& card);

enum class ChipTone { green, softFill, clay, danger };
struct CardChip {
  QString label;
  ChipTone tone = ChipTone::softFill;
  bool operator==(const CardChip&) const = default;
};
// The status chip of a card; the first rule that matches wins.
CardChip cardStatusChip(const MessageCard& card);

// A payment the user reported as made: the answer "paid" (any case) or an approved card.
bool saidPaid(const MessageCard& card);

// Whether a row value is nothing but ids of the card's media (split at white space and commas).
bool onlyMediaIds(const QString& value, const QList<MediaRef>& media);
// The address of the account a connect card was answered with, when it is still offered.
std::optional<QString> useAddressOf(const std::optional<ConnectAccounts>& accounts,
                                    const std::optional<QString>& answer);
// A short single-line value sits beside its label; anything else goes under it.
bool fitsBesideLabel(const QString& value);

// The "Your rule: ..." lines of a card's detail, cleaned, empty ones dropped.
QStringList ruleLines(const std::optional<QString>& detail);

}  // namespace vemba
