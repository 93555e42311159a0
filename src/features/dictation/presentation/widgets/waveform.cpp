/*
 * Turns levels into vertical lines and draws them through a painter value that is replaced on
 * every change. Waveform keeps its own levels and colour, so either setter can build the new
 * painter with the one that did not change.
 */
#include "features/dictation/presentation/widgets/waveform.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vemba {

QList<QLineF> WaveformPainter::bars(const QList<double>& levels, QSizeF size) {
  const qreal w = size.width();
  const qreal h = size.height();
  if (levels.isEmpty() || w <= 0) return {};
  const qsizetype fit = qsizetype(std::floor(w / kPitch));
  const qsizetype count = std::min(fit, levels.size());
  // Leaves 3 px for the round caps, 1.5 at each end. At height 28 the room is 25: level 0.5 gives
  // 12.5, level 0 the minimum of 3.
  const qreal room = std::max<qreal>(0, h - 3);
  QList<QLineF> out;
  // Spare width stays on the left: 20 px fit three bars, so x starts at 20 - 18 + 1.5 = 3.5.
  qreal x = w - kPitch * count + 1.5;
  for (qsizetype i = levels.size() - count; i < levels.size(); ++i, x += kPitch) {
    const qreal length = std::clamp<qreal>(levels[i] * room, 3, std::max<qreal>(3, room));
    out << QLineF(x, h / 2 - length / 2, x, h / 2 + length / 2);
  }
  return out;
}

void WaveformPainter::paint(QPainter& painter, QSizeF size) const {
  const QList<QLineF> lines = bars(levels_, size);
  if (lines.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color_, kStroke, Qt::SolidLine, Qt::RoundCap));
  painter.drawLines(lines);
}

bool WaveformPainter::shouldRepaint(const WaveformPainter& previous) const {
  // Compares shared storage, not contents; equal levels in a separate list cost just a repaint.
  return !levels_.isSharedWith(previous.levels_) || color_ != previous.color_;
}

Waveform::Waveform(QList<double> levels, QColor color, QWidget* parent)
    : QWidget(parent), painter_(levels, color), levels_(std::move(levels)), color_(std::move(color)) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Waveform::setLevels(QList<double> levels) {
  WaveformPainter next(levels, color_);
  const bool repaint = next.shouldRepaint(painter_);
  levels_ = std::move(levels);
  painter_ = std::move(next);
  if (repaint) update();
}

void Waveform::setColor(QColor color) {
  color_ = std::move(color);
  painter_ = WaveformPainter(levels_, color_);
  update();
}

void Waveform::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter_.paint(painter, size());
}

}  // namespace vemba
#include "moc_waveform.cpp"
