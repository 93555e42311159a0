#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/calls/domain/forward_setup.h"

namespace vemba {

class PaletteText;
class PillButton;
class TextButton;

// Whether forwarding is off, on, or on and proven by an answered call ("Off", "On", "Working").
class ForwardStatus : public QWidget {
  Q_OBJECT
public:
  ForwardStatus(bool on, const std::optional<AnsweredCall>& lastAnswered, QWidget* parent = nullptr);
  static QString title(bool on, const std::optional<AnsweredCall>& lastAnswered);
  static QString text(bool on, const std::optional<AnsweredCall>& lastAnswered);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// The saved number with "Change"; the button is disabled without an action.
class NumberLine : public QWidget {
  Q_OBJECT
public:
  NumberLine(const QString& number, std::function<void()> onChange, QWidget* parent = nullptr);
  TextButton* change() const { return change_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TextButton* change_;
};

// The code to dial: what happens after, the code itself (selectable), Copy and, when there is a dialler,
// Dial. Without one the steps of dialling a pasted code by hand.
class KeypadCode : public QWidget {
  Q_OBJECT
public:
  KeypadCode(const QString& code, bool on, int ringSeconds, bool copied, std::function<void()> onCopy,
             std::function<void()> onDial, QWidget* parent = nullptr);
  // The lines it shows, top to bottom (without the code and the buttons).
  static QStringList lines(bool on, int ringSeconds, bool dial);

protected:
  void paintEvent(QPaintEvent* event) override;
};

// Did the code work: what to look for, "Yes, it's on/off" and "It didn't work".
class ForwardConfirm : public QWidget {
  Q_OBJECT
public:
  ForwardConfirm(bool on, bool copied, int ringSeconds, std::function<void(bool worked)> onAnswer, QWidget* parent = nullptr);
  static QString text(bool on, bool copied, int ringSeconds);
};

}  // namespace vemba
