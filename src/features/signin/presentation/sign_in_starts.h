#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/auth/domain/app_user.h"
#include "features/signin/domain/browser_app.h"

namespace vemba {

// What the start forms typed, kept by their sheet across redraws and emptied once handed over.
struct SignInStartTexts {
  QString account;
  QString password;
  QString email;
  bool keep = true;
  bool emailTyped = false;
};

// The password start: a saved vault login to use, or an account and a password for the app.
class PasswordSignInStart : public QWidget {
  Q_OBJECT
public:
  struct Values {
    QString account{};
    QString password{};
    bool save = false;
    bool useSaved = false;
  };
  PasswordSignInStart(const BrowserApp& app, std::optional<SavedPassword> saved, SignInStartTexts* texts,
                      std::function<void(Values)> onSignIn, std::function<void()> onCodeInstead,
                      std::optional<QString> error, QWidget* parent = nullptr);

  // The trimmed account is not empty and the password is not (a password of blanks counts).
  static bool ready(const SignInStartTexts& texts) { return !texts.account.trimmed().isEmpty() && !texts.password.isEmpty(); }

private:
  void signIn();

  SignInStartTexts* texts_;
  std::function<void(Values)> onSignIn_;
  QWidget* signInPill_ = nullptr;
};

// The e-mail start of the app that takes an address.
class EmailSignInStart : public QWidget {
  Q_OBJECT
public:
  EmailSignInStart(SignInStartTexts* texts, std::function<void(QString)> onContinue, std::optional<QString> error,
                   QWidget* parent = nullptr);
  // Fills the empty address from an account that signed in with Google, until the user typed one.
  static void prefill(SignInStartTexts& texts, const AppUser& me);

private:
  void next();

  SignInStartTexts* texts_;
  std::function<void(QString)> onContinue_;
  QWidget* continuePill_ = nullptr;
};

}  // namespace vemba
