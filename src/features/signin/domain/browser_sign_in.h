#pragma once

#include <QString>

#include <optional>

#include "features/signin/domain/browser_app.h"

namespace vemba {

// The state of one browser app's sign-in.
struct BrowserSignIn {
  SignInStep step = SignInStep::start;
  SignInMethod method = SignInMethod::phone;
  std::optional<QString> phone;  // the normalised 10 digits of a phone sign-in
  std::optional<QString> conversationId;
  std::optional<QString> cardId;
  std::optional<QString> question;
  // What a pending secret question asks for: "password", "captcha", anything else a one-time code.
  std::optional<QString> secret;
  bool asksApproval = false;
  std::optional<QString> narration;
  bool busy = false;
  std::optional<QString> error;

  bool operator==(const BrowserSignIn&) const = default;

  // What `with` changes; an absent field keeps its value, except the error, which is cleared unless given.
  struct Changes {
    std::optional<SignInStep> step{};
    std::optional<bool> asksApproval{};
    std::optional<bool> busy{};
    std::optional<QString> cardId{};
    std::optional<QString> conversationId{};
    std::optional<QString> error{};
    std::optional<QString> narration{};
    std::optional<QString> question{};
    std::optional<QString> secret{};
  };
  BrowserSignIn with(const Changes& changes) const {
    BrowserSignIn next = *this;
    if (changes.step) next.step = *changes.step;
    if (changes.asksApproval) next.asksApproval = *changes.asksApproval;
    if (changes.busy) next.busy = *changes.busy;
    if (changes.cardId) next.cardId = changes.cardId;
    if (changes.conversationId) next.conversationId = changes.conversationId;
    next.error = changes.error;
    if (changes.narration) next.narration = changes.narration;
    if (changes.question) next.question = changes.question;
    if (changes.secret) next.secret = changes.secret;
    return next;
  }

  // "•••• 3210" of the phone, when it has four characters or more.
  std::optional<QString> maskedPhone() const {
    if (!phone || phone->size() < 4) return std::nullopt;
    return QStringLiteral("•••• ") + phone->right(4);
  }
};

}  // namespace vemba
