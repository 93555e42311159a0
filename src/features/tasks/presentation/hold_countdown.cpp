/*
 * Turns a target moment into a chip that keeps itself current once a second. Setting a moment
 * cancels the running timer, refreshes at once, and starts a new timer if time is left. The
 * refresh alone derives the text and the expired and urgent flags from the clock; sizing and
 * painting just read that result, so they agree with each other between ticks.
 */
#include "features/tasks/presentation/hold_countdown.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

constexpr qreal kIcon = 16;
constexpr qreal kGap = 6;
constexpr int kPadX = 12;
constexpr int kHeight = 30;

QFont chipFont() { return dmSans(13, 600); }

// Negative once the moment has passed. With 1999 ms left it gives 1, and with 999 ms it gives 0,
// which refresh already counts as expired.
std::chrono::seconds wholeSecondsUntil(const QDateTime& until) {
  // Milliseconds are as fine as QDateTime goes; the division rounds toward zero as the seconds must.
  const qint64 ms = Clock::current().now().msecsTo(until);
  return std::chrono::seconds(ms / 1000);
}

}  // namespace

HoldCountdown::HoldCountdown(QDateTime until, QString label, QString expiredLabel, QWidget* parent)
    : QWidget(parent), until_(std::move(until)), label_(std::move(label)), expiredLabel_(std::move(expiredLabel)) {
  setObjectName(QStringLiteral("payment-countdown"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
  // The argument is a copy, so setUntil can move it back into the same field.
  setUntil(until_);
}

void HoldCountdown::setUntil(QDateTime until) {
  until_ = std::move(until);
  // Cancelled first, so a moment already in the past leaves no old tick running.
  timer_.cancel();
  refresh();
  if (!expired_) {
    timer_ = Clock::current().startPeriodic(std::chrono::seconds(1), [this] {
      refresh();
      if (expired_) timer_.cancel();
    });
  }
}

QString HoldCountdown::format(std::chrono::seconds left) {
  const qint64 total = std::max<qint64>(0, left.count());
  const qint64 hours = total / 3600;
  // For 3723 seconds: 1 hour, 123 / 60 = 2 minutes and 3 seconds over, shown as 1:02:03.
  const qint64 minutes = (total % 3600) / 60;
  const qint64 rest = total % 60;
  const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  if (hours > 0) return QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(rest);
  return QString::number(minutes) + QLatin1Char(':') + two(rest);
}

void HoldCountdown::refresh() {
  const std::chrono::seconds left = wholeSecondsUntil(until_);
  // Kept because expiring clears urgent_; without it the switch from the last second to the
  // expired text would go unannounced.
  const bool wasUrgent = urgent_;
  expired_ = left.count() <= 0;
  // True for 1 to 60 seconds: "1:01" is still calm, "1:00" is urgent.
  urgent_ = !expired_ && left.count() <= 60;
  const QString text = expired_ ? expiredLabel_ : label_ + QLatin1Char(' ') + format(left);
  const bool changed = text != text_;
  // Compares lengths, so layout work happens when a character comes or goes, as from 10:00 to
  // 9:59, and not on each tick.
  const bool resized = text.size() != text_.size();
  text_ = text;
  // The new name has to be in place before announceNameChange below speaks of it.
  setAccessibleRole(this, QAccessible::StaticText, text_);
  if (resized) updateGeometry();
  update();
  // Qt's widgets have no live-region flag: an urgent chip tells the screen reader of each change itself.
  if (changed && (urgent_ || wasUrgent)) announceNameChange(this);
}

QSize HoldCountdown::sizeHint() const {
  const QFontMetricsF metrics(chipFont());
  const qreal width = kPadX + kIcon + kGap + metrics.horizontalAdvance(text_) + kPadX;
  return {int(std::ceil(width)), kHeight};
}

void HoldCountdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  const QColor ink = expired_ || urgent_ ? p.danger : p.ink;
  const QRectF box = QRectF(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink, p.isDark() ? 0.16 : 0.08));
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const QRectF icon(kPadX, (box.height() - kIcon) / 2, kIcon, kIcon);
  drawIcon(painter, icon, QStringLiteral("timer"), ink);
  painter.setPen(ink);
  painter.setFont(chipFont());
  const QRectF words(icon.right() + kGap, 0, box.width() - icon.right() - kGap - kPadX, box.height());
  painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

}  // namespace vemba
#include "moc_hold_countdown.cpp"
