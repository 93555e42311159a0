#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "features/signin/domain/browser_app.h"

class QLayout;
class QLineEdit;
class QPushButton;

namespace vemba {

// The app's badge: its logo picture, else its glyph on a tile in the filled pill's colours.
class BrowserAppBadge : public QWidget {
  Q_OBJECT
public:
  BrowserAppBadge(const BrowserApp& app, qreal size, QWidget* parent = nullptr);
  // Whether the logo picture is drawn (else the glyph tile).
  bool showsLogo() const { return !logo_.isNull(); }
  // The glyph's font size: 0.36 of the badge for one character, 0.3 for more.
  qreal glyphSize() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString glyph_;
  qreal size_;
  QPixmap logo_;
};

// The brand mark, a short line and the app's badge, then "Connect to <app>" over the app's reason line.
class SignInHeader : public QWidget {
  Q_OBJECT
public:
  explicit SignInHeader(const BrowserApp& app, QWidget* parent = nullptr);
};

enum class SignInKeyboard { text, email, phone, number, visiblePassword };

// A rounded text field of the sign-in forms. The number keyboard takes digits only; a one-time code takes
// letters and digits, since some sites' codes hold letters.
class SignInField : public QWidget {
  Q_OBJECT
public:
  struct Options {
    QString key{};
    QString label{};
    SignInKeyboard keyboard = SignInKeyboard::text;
    QStringList autofillHints{};
    bool hidden = false;
    bool autofocus = false;
    QString text{};
    std::function<void(const QString&)> onChanged{};
    std::function<void()> onSubmitted{};
  };
  explicit SignInField(Options options, QWidget* parent = nullptr);
  QLineEdit* editor() const { return editor_; }
  QString text() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QLineEdit* editor_;
  bool autofocus_;
};

// An error line at 13 in the error colour.
class SignInError : public QWidget {
  Q_OBJECT
public:
  explicit SignInError(const QString& text, QWidget* parent = nullptr);
};

// A small text button; disabled without a tap handler.
QPushButton* signInLink(const QString& label, std::function<void()> onTap, const QString& key, QWidget* parent);

// The keep-in-vault choice for the app ("sign-in-save-to-vault"); disabled without a handler.
QWidget* saveToVault(const QString& appName, bool checked, std::function<void(bool)> onChanged, QWidget* parent);

// A lock and the promise that codes are never kept and nothing is bought without an OK.
class SignInPromise : public QWidget {
  Q_OBJECT
public:
  explicit SignInPromise(QWidget* parent = nullptr);
};

// Names a sign-in sheet for the app and puts its body in it, a column 14 apart that rebuilds fill.
void frameSignInSheet(QWidget* sheet, QWidget* body, const QString& key, const BrowserApp& app);
// Empties a sheet's column before it is drawn again: old parts are hidden at once and deleted later.
void clearColumn(QLayout* layout);
// Gives a pill of signInPill its action, or none (drawn disabled).
void setPillAction(QWidget* pill, std::function<void()> action);

// A full-width 48-pixel pill of the sign-in sheets, named for assistive technology.
QWidget* signInPill(bool filled, const QString& label, std::function<void()> onPressed, const QString& key,
                    QWidget* parent);

}  // namespace vemba
