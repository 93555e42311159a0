#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QStaticText>
#include <QWidget>

#include <functional>

#include "core/widgets/color_role.h"

class QGraphicsOpacityEffect;

namespace vemba {

// A rounded box on a palette fill around one child; optionally dimmed to 0.7 (a send in flight).
class BubbleBox : public QWidget {
  Q_OBJECT
public:
  BubbleBox(QWidget* child, ColorRole fill, qreal radius, QMargins padding, QWidget* parent = nullptr);
  void setDimmed(bool dimmed);
  qreal opacity() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ColorRole fill_;
  qreal radius_;
  QGraphicsOpacityEffect* effect_ = nullptr;
};

// When a message was sent: its clock label, small, muted, at 70 % opacity.
class SentAt : public QWidget {
  Q_OBJECT
public:
  explicit SentAt(const QDateTime& time, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString text_;
  QSize hint_;  // measured once: a list asks it on every layout, and a fallback face decodes its glyphs each time
  QStaticText shaped_;  // shaped once too: a streamed reply repaints its row every frame
};

// A microphone and pulsing dots: a voice note whose words are still coming.
class VoiceNoteDots : public QWidget {
  Q_OBJECT
public:
  explicit VoiceNoteDots(QColor color, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor color_;
};

// "Not sent. Tap to retry" with a refresh icon.
class RetryLine : public QAbstractButton {
  Q_OBJECT
public:
  explicit RetryLine(std::function<void()> onTap, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// The name (upper case, letter-spaced) and the delivery status of a group message.
class GroupNameRow : public QWidget {
  Q_OBJECT
public:
  GroupNameRow(QString name, QString status, QWidget* parent = nullptr);
  QString name() const { return name_; }
  QString status() const { return status_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString name_;
  QString status_;
};

}  // namespace vemba
