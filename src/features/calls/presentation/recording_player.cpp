#include "features/calls/presentation/recording_player.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/text_style.h"
#include "core/widgets/palette_text.h"

namespace vemba {

namespace {

// The round ink play button.
class PlayButton : public QToolButton {
public:
  explicit PlayButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("recording-play"));
    setAccessibleName(QStringLiteral("Play the recording"));
    setToolTip(QStringLiteral("Play the recording"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 18.0);
    setFixedSize(36, 36);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? withAlpha(palette.primary, 0.8) : palette.primary);
    p.drawEllipse(QRectF(rect()));
    drawIcon(p, QRectF(rect()).adjusted(8, 8, -8, -8), QStringLiteral("play_arrow"), palette.onPrimary);
  }
};

}  // namespace

QString RecordingPlayer::lengthLabel(std::optional<int> seconds) {
  if (!seconds || *seconds < 0) return {};
  const int h = *seconds / 3600;
  const int m = (*seconds / 60) % 60;
  const int s = *seconds % 60;
  if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

RecordingPlayer::RecordingPlayer(QString callId, std::optional<int> seconds, QWidget* parent)
    : QWidget(parent), callId_(std::move(callId)), seconds_(seconds) {
  setObjectName(QStringLiteral("recording-player"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 14, 8);
  row->setSpacing(12);
  auto* play = new PlayButton(this);
  connect(play, &QToolButton::clicked, this, &RecordingPlayer::playRequested);
  row->addWidget(play);
  PaletteText::Style title;
  title.font = TextStyle().withSize(14).withWeight(500).font();
  title.color = role(&AppPalette::ink);
  row->addWidget(new PaletteText(QStringLiteral("Call recording"), title, this), 1, Qt::AlignVCenter);
  if (const QString length = lengthLabel(seconds_); !length.isEmpty()) {
    PaletteText::Style muted;
    muted.font = TextStyle().withSize(13).font();
    muted.color = role(&AppPalette::muted);
    auto* label = new PaletteText(length, muted, this);
    label->setObjectName(QStringLiteral("recording-length"));
    row->addWidget(label, 0, Qt::AlignVCenter);
  }
}

void RecordingPlayer::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.secondary);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

}  // namespace vemba
#include "moc_recording_player.cpp"
