#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace vemba {

// Paints input levels as round-capped vertical bars, 3 px thick at a pitch of 6, right-aligned with the
// newest level last; as many of the newest levels as fit.
class WaveformPainter {
public:
  static constexpr qreal kPitch = 6;
  static constexpr qreal kStroke = 3;

  WaveformPainter(QList<double> levels, QColor color) : levels_(std::move(levels)), color_(std::move(color)) {}

  // The bars for a size, oldest first.
  static QList<QLineF> bars(const QList<double>& levels, QSizeF size);
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const WaveformPainter& previous) const;

private:
  QList<double> levels_;
  QColor color_;
};

// The 28-high, full-width area of the levels.
class Waveform : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 28;
  explicit Waveform(QList<double> levels = {}, QColor color = {}, QWidget* parent = nullptr);
  void setLevels(QList<double> levels);
  void setColor(QColor color);
  QSize sizeHint() const override { return QSize(120, kHeight); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  WaveformPainter painter_;
  QList<double> levels_;
  QColor color_;
};

}  // namespace vemba
