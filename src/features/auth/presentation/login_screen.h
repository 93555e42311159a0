#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/container/watcher.h"
#include "core/ui/kept_per_width.h"

class QLayout;
class QSpacerItem;

namespace vemba {

class CircularSpinner;
class GlassBox;
class PaletteText;

enum class SignInProvider { apple, google };
QString toString(SignInProvider provider);

// The maker's legal pages, opened in the system browser.
struct LegalLinks {
  static QUrl terms();
  static QUrl privacy();
};

// "Continue with Apple" / "Continue with Google": a stadium button that shows a spinner instead of
// its mark and label while its own sign-in runs, and takes no press while any sign-in runs.
class SignInButton : public QAbstractButton {
  Q_OBJECT
public:
  SignInButton(SignInProvider provider, std::function<void()> onPressed, bool busy, bool locked,
               QWidget* parent = nullptr);
  static QString keyFor(SignInProvider provider);
  static QString labelFor(SignInProvider provider);

  SignInProvider provider() const { return provider_; }
  bool busy() const { return busy_; }
  bool locked() const { return locked_; }
  void setState(bool busy, bool locked);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void placeSpinner();

  SignInProvider provider_;
  bool busy_ = false;
  bool locked_ = false;
  bool hovered_ = false;
  CircularSpinner* spinner_ = nullptr;
};

// "By continuing you agree to our Terms and Privacy Policy." with both links.
class LegalLine : public QLabel {
  Q_OBJECT
public:
  explicit LegalLine(QWidget* parent = nullptr);

  // A layout pass asks for the height at the same few widths many times, and the label lays its rich
  // text out again for each answer: the last few answers are kept until the text, font or margins change.
  int heightForWidth(int width) const override;
  // The label's own hints lay the text out three times over, each followed by a second layout to put its
  // width back: a copy of the text, kept for measuring, answers them with one layout for each width.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void restyle();
  void forgetSizes() const;
  QSize sizeForWidth(int width) const;
  QString styledFor_;
  mutable KeptPerWidth<int, 4> heights_;
  mutable QString heightsFor_;
  mutable std::unique_ptr<QTextDocument> measured_;
  mutable std::optional<QSize> hint_;
  mutable std::optional<QSize> minimumHint_;
};

// The signed-out screen: the sign-in buttons, the error of the last attempt, and "Checking your
// access…" once a session exists (the router moves on from there).
class LoginScreen : public QWidget {
  Q_OBJECT
public:
  static inline const QString kFailed = QStringLiteral("Sign-in failed. Try again.");
  static inline const QString kUnavailable = QStringLiteral("Sign-in is unavailable: Firebase did not start.");
  // The identity service started, but no sign-in method of this build can work.
  static inline const QString kNoMethod =
      QStringLiteral("Sign-in is unavailable: Google sign-in is not set up on this build.");
  static inline const QString kChecking = QStringLiteral("Checking your access…");
  static inline const QString kWaiting = QStringLiteral("Finish signing in in your browser.");

  explicit LoginScreen(Container& container, QWidget* parent = nullptr);

  std::optional<SignInProvider> running() const { return running_; }
  std::optional<QString> error() const { return error_; }

private:
  void rebuild();
  void sync();
  void signIn(SignInProvider provider);
  void fillChecking();
  void fillWaiting();

  Watcher watcher_;
  std::optional<SignInProvider> running_;
  std::optional<QString> error_;
  bool hasSession_ = false;

  QLayout* column_ = nullptr;
  GlassBox* errorBox_ = nullptr;
  PaletteText* errorText_ = nullptr;
  QSpacerItem* errorGap_ = nullptr;
  QWidget* checking_ = nullptr;
  SignInButton* apple_ = nullptr;
  QSpacerItem* appleGap_ = nullptr;
  SignInButton* google_ = nullptr;
  PaletteText* unavailable_ = nullptr;
  QWidget* waiting_ = nullptr;
};

}  // namespace vemba
