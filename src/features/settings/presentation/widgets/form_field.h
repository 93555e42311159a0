#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

namespace vemba {

class AnimationController;
class PaletteText;

// A field hint whose text changes with a motion: the new text rises in from one line below while it
// fades in, the old one rises out fading, over 420 ms, both clipped to the hint's box. The fixed prefix
// stays. At most two lines, cut with an ellipsis.
class RotatingHint : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSwitchMs = 420;
  RotatingHint(QString prefix, QString text, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  QString shownText() const { return prefix_ + text_; }
  // 0 while the switch begins, 1 once the new text has settled.
  qreal progress() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void paintText(class QPainter& p, const QString& text, qreal dy, qreal opacity) const;
  QString prefix_;
  QString text_;
  QString previous_;
  AnimationController* motion_;
};

// A labelled text field of the settings forms: the label always above the box, a hint inside it while
// it is empty, an optional trailing control and an error line under it. One line (a QLineEdit, whose
// Enter submits) or several (a QPlainTextEdit, whose Enter starts a new line).
class FormField : public QWidget {
  Q_OBJECT
public:
  struct Options {
    QString label;
    QString key;
    QString hint;  // unless a RotatingHint is given
    int minLines = 1;
    int maxLines = 1;
    bool autofocus = false;
    bool secret = false;  // the text hidden, kept from suggestions and input-method memory
    bool noAutocorrect = false;
    Qt::InputMethodHints inputHints = Qt::ImhNone;
    std::function<void()> onSubmitted;
    std::function<void(const QString&)> onChanged;
  };
  explicit FormField(Options options, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  // The line under the box ("Required"), or none.
  void setError(std::optional<QString> error);
  std::optional<QString> error() const { return error_; }
  // Shown over the empty editor in place of the plain hint; the field takes it.
  void setRotatingHint(RotatingHint* hint);
  // A control at the end of the box (the field takes it).
  void setTrailing(QWidget* trailing);
  QWidget* editor() const { return editor_; }
  QLineEdit* lineEdit() const;
  void setEnabled(bool enabled);

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void placeHint();
  void textChanged();
  // A field of several lines is as tall as its wrapped text, between its least and most lines.
  void fitHeight();

  Options options_;
  QWidget* box_ = nullptr;
  QWidget* editor_ = nullptr;
  RotatingHint* rotating_ = nullptr;
  PaletteText* errorLine_ = nullptr;
  std::optional<QString> error_;
  bool focusedOnce_ = false;
};

// A password field: hidden at the start, with an eye button ("Show" / "Hide") at its end. No
// suggestions and no autocorrection; the text is cleared when the field goes.
class PasswordField : public FormField {
  Q_OBJECT
public:
  PasswordField(const QString& label, const QString& key, std::function<void()> onSubmitted, QWidget* parent = nullptr);
  ~PasswordField() override;
  bool obscured() const { return obscured_; }
  void setObscured(bool obscured);
  QAbstractButton* eye() const { return eye_; }

private:
  bool obscured_ = true;
  QAbstractButton* eye_ = nullptr;
};

}  // namespace vemba
