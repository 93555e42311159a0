#pragma once

#include <QString>

#include <optional>

#include "features/tasks/domain/site_names.h"

namespace vemba {

// Texts of the browser-task subsystem that conversation views show. The task feature owns their
// full rules; these forms cover what threads need until it lands.

// A thread message that reports how a phone call went (shown as a call card, not as text).
bool isCallOutcome(const std::optional<QString>& title, const QString& text);

// One readable sentence for an activity line; "Working on it" when nothing readable is left.
QString narrateActivity(const QString& text, const std::optional<QString>& title = std::nullopt);
// The readable sentence of a conversation's activity line.
QString narrateStatus(const QString& activity);

// The shape of a typed answer to a task question.
enum class AnswerKind { text, code, password, cardDetails };
// A one-time or sent code is a code; a password, passcode, PIN or CVV a password; a secret question about a
// card or its expiry card details, any other secret one a password. Captchas, promo, coupon, discount,
// referral and voucher codes, PIN codes, postal codes, ZIPs and QR codes stay text.
AnswerKind answerKindFor(const QString& question, bool secret);

}  // namespace vemba
