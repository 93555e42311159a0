/*
 * Builds both faces of the pill once and from then on only shows, hides and refills them. The
 * constructor creates all children before it calls restyle() and setState(), since both use them
 * without a null check. Each new state goes through setState(), which picks the face by phase and
 * passes on the levels and the elapsed text. Palette and style changes arrive in changeEvent() and
 * go to restyle(), which leaves the state alone.
 */
#include "features/dictation/presentation/widgets/recording_pill.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/text_style.h"
#include "features/dictation/presentation/widgets/typing_dots.h"
#include "features/dictation/presentation/widgets/waveform.h"

namespace vemba {

RecordingCancelCross::RecordingCancelCross(std::function<void()> onCancel, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("recording-cancel"));
  setAccessibleName(QStringLiteral("Cancel recording"));
  setToolTip(QStringLiteral("Cancel recording"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  // The callback moves into the connection and so lives as long as the button; with an empty one a
  // click does nothing.
  connect(this, &QAbstractButton::clicked, this, [onCancel = std::move(onCancel)] {
    if (onCancel) onCancel();
  });
}

void RecordingCancelCross::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  QRectF circle(0, 0, 32, 32);
  circle.moveCenter(QRectF(rect()).center());
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(isDown() ? p.secondary : p.sunken);
  // The 1 px outline is centred on the path, so the path is drawn half a pixel inside on every
  // side (31 px wide) to keep the whole outline within the 32 px circle.
  painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
  QRectF glyph(0, 0, 16, 16);
  glyph.moveCenter(circle.center());
  drawIcon(painter, glyph, QStringLiteral("close"), p.ink);
}

RecordingPill::RecordingPill(DictationState state, std::function<void()> onCancel, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("recording-pill"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new RecordingCancelCross(std::move(onCancel), this), 0, Qt::AlignVCenter);
  row->addSpacing(6);

  waveform_ = new Waveform({}, {}, this);
  transcribing_ = new QLabel(QStringLiteral("Transcribing"), this);
  transcribing_->setObjectName(QStringLiteral("recording-transcribing"));
  // Ignored drops the text's own width from the layout, so the label takes the stretch space the
  // waveform leaves and cannot force the pill wider.
  transcribing_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(waveform_, 1, Qt::AlignVCenter);
  row->addWidget(transcribing_, 1, Qt::AlignVCenter);
  row->addSpacing(10);

  elapsedBox_ = new QWidget(this);
  auto* elapsedRow = new QHBoxLayout(elapsedBox_);
  elapsedRow->setContentsMargins(0, 0, 6, 0);
  elapsed_ = new QLabel(elapsedBox_);
  elapsed_->setObjectName(QStringLiteral("recording-elapsed"));
  elapsedRow->addWidget(elapsed_);
  dotsBox_ = new QWidget(this);
  auto* dotsRow = new QHBoxLayout(dotsBox_);
  dotsRow->setContentsMargins(0, 0, 12, 0);
  dots_ = new TypingDots(QColor(), dotsBox_);
  dotsRow->addWidget(dots_);
  row->addWidget(elapsedBox_, 0, Qt::AlignVCenter);
  row->addWidget(dotsBox_, 0, Qt::AlignVCenter);
  restyle();
  setState(state);
}

void RecordingPill::setState(const DictationState& state) {
  // Has to be worked out before state_ is overwritten. The elapsed label is empty until the first
  // call fills it, so that call counts as a phase change even when its phase equals that of the
  // default state_.
  const bool phaseChanged = state.phase != state_.phase || !elapsed_->text().size();
  state_ = state;
  const bool transcribing = state.phase == DictationPhase::transcribing;
  waveform_->setVisible(!transcribing);
  elapsedBox_->setVisible(!transcribing);
  transcribing_->setVisible(transcribing);
  dotsBox_->setVisible(transcribing);
  waveform_->setLevels(state.levels);
  elapsed_->setText(state.elapsedLabel());
  const QString label = transcribing ? QStringLiteral("Transcribing") : QStringLiteral("Recording. Send or cancel.");
  // The name depends on the phase alone, so new levels or a new elapsed time within a phase
  // announce nothing to a screen reader.
  if (accessibleName() != label) {
    setAccessibleName(label);
    if (phaseChanged && QAccessible::isActive()) {
      QAccessibleEvent event(this, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
    }
  }
}

void RecordingPill::changeEvent(QEvent* event) {
  // The waveform and the dots hold their colour as a plain value, so a new palette reaches them
  // only when it is handed over again.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
  QWidget::changeEvent(event);
}

void RecordingPill::restyle() {
  const AppPalette& p = AppPalette::of(this);
  waveform_->setColor(p.ink);
  dots_->setColor(p.ink);
  TextStyle().withSize(14).withColor(p.muted).applyTo(transcribing_);
  // Styled before the minimum width is set below, as fontMetrics() measures with the font the
  // label has at that moment.
  TextStyle().withSize(13).withColor(p.muted).applyTo(elapsed_);
  // This Qt cannot ask the font for tabular figures: a width for the widest label keeps the waveform still.
  elapsed_->setMinimumWidth(elapsed_->fontMetrics().horizontalAdvance(QStringLiteral("00:00")));
  elapsed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace vemba
#include "moc_recording_pill.cpp"
