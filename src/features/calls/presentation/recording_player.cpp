/*
 * Plays one call's recording, fetched on the first press of play and then kept for the life of the
 * widget. Button, key and mouse handlers change the player's fields or ask audio_ to act; the
 * audio reports back through two subscriptions, and refresh() writes the fields into the child
 * widgets. While dragPosition_ is set it hides the reported position, which keeps the knob still
 * during a drag or a seek. Times are in milliseconds, cut to whole seconds for the labels.
 */
#include "features/calls/presentation/recording_player.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/network/app_exception.h"
#include "core/ui/accessibility.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/calls/data/calls_api.h"
#include "features/calls/domain/call_words.h"

namespace vemba {

namespace {

// Also used for the left margin of the row of times, which starts under the scrubber: 40 plus the
// spacing of 12 makes 52.
constexpr int kPlaySize = 40;

// The round play and pause button; a small loader stands in for its icon while the recording loads.
class RecordingPlayButton : public QAbstractButton {
public:
  explicit RecordingPlayButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("recording-play"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", kPlaySize / 2.0);
    setFixedSize(kPlaySize, kPlaySize);
    loader_ = new VembaLoader(14, role(&AppPalette::onPrimary), this);
    // The loader is a plain child outside any layout, so it is centred by hand: a hint 14 wide is
    // placed at (40 - 14) / 2 = 13.
    loader_->move((kPlaySize - loader_->sizeHint().width()) / 2, (kPlaySize - loader_->sizeHint().height()) / 2);
    // Comes last, because show() already uses loader_.
    show(false, false);
  }

  // Hides QWidget::show() on this type: it sets the button's state and leaves the button's own
  // visibility alone. Loading wins over playing for the label and the icon.
  void show(bool loading, bool playing) {
    loading_ = loading;
    playing_ = playing;
    loader_->setVisible(loading);
    const QString label = loading ? QStringLiteral("Loading the recording") : playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    setToolTip(loading ? QString() : label);
    setAccessibleName(label);
    setAccessibleBusy(this, loading);
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? withAlpha(palette.primary, 0.8) : palette.primary);
    p.drawEllipse(QRectF(rect()));
    // The inset of 9 on each side leaves 22 of the 40 pixels for the icon. While loading, the
    // loader child is drawn there instead.
    if (!loading_)
      drawIcon(p, QRectF(rect()).adjusted(9, 9, -9, -9), playing_ ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
               palette.onPrimary);
  }

private:
  VembaLoader* loader_;
  bool loading_ = false;
  bool playing_ = false;
};

// The speed, "1×", "1.5×" or "2×", as a small outlined pill.
class RecordingSpeedButton : public QAbstractButton {
public:
  explicit RecordingSpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("recording-speed"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 15.0);
    setToolTip(QStringLiteral("Playback speed"));
  }
  // The size doesn't depend on the text, so going from "1×" to "1.5×" doesn't shift the scrubber
  // beside it.
  QSize sizeHint() const override { return QSize(52, 30); }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintOutlinedBox(p, box, box.height() / 2, isDown() ? palette.sunken : palette.card, palette.hairline);
    p.setPen(palette.ink);
    p.setFont(dmSans(13, 500));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

// The scrubber: a drag shows the dragged point without seeking, the release seeks there; the arrows
// move it 5 s (Page Up and Down 30 s, Home and End to the ends) and seek at once.
class RecordingPlayer::Scrubber : public QSlider {
  Q_OBJECT  // a class of its own for assistive technology: Qt's slider interface would stand in for it
public:
  explicit Scrubber(RecordingPlayer* owner) : QSlider(Qt::Horizontal, owner), owner_(owner) {
    setObjectName(QStringLiteral("recording-scrubber"));
    setAccessibleName(QStringLiteral("Position in the recording"));
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRingRadius", 8.0);
    // The slider's values are milliseconds, so these steps are 5 and 30 seconds.
    setSingleStep(5000);
    setPageStep(30000);
    setMinimumHeight(24);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal knob = 12;
    // The track is shortened by half a knob at each end so the knob stays inside the widget at
    // both extremes. At a width of 212 it runs from 6 to 206, and a value halfway puts the knob at
    // 106. at() turns this around with the same knob size, so the two must change together.
    const QRectF track(knob / 2, height() / 2.0 - 2, width() - knob, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.hairline);
    p.drawRoundedRect(track, 2, 2);
    // An empty range would divide by zero; it is drawn as the start.
    const qreal span = maximum() > minimum() ? qreal(value() - minimum()) / (maximum() - minimum()) : 0;
    const qreal x = track.left() + track.width() * span;
    const QColor lit = isEnabled() ? palette.primary : palette.muted;
    p.setBrush(lit);
    p.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), track.height()), 2, 2);
    if (isEnabled()) p.drawEllipse(QPointF(x, height() / 2.0), knob / 2, knob / 2);
  }

  void mousePressEvent(QMouseEvent* event) override {
    // A left press doesn't reach QSlider, whose own handling would move the value past the player.
    // The point goes to the owner instead, and refresh() sets the value from there.
    if (event->button() != Qt::LeftButton) return QSlider::mousePressEvent(event);
    dragging_ = true;
    owner_->drag(at(event->position().x()));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (dragging_) owner_->drag(at(event->position().x()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!dragging_) return QSlider::mouseReleaseEvent(event);
    dragging_ = false;
    // A plain click ends here too, so it seeks to the clicked point without any move in between.
    owner_->seekTo(at(event->position().x()));
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Steps count from the shown position, which seekAndSettle() sets to the target at once. Two
    // quick presses of Right at 10 s therefore lead to 20 s, even if the first seek is still
    // running.
    const qint64 now = owner_->shownPosition().count();
    std::optional<qint64> target;
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Down: target = now - singleStep(); break;
      case Qt::Key_Right:
      case Qt::Key_Up: target = now + singleStep(); break;
      case Qt::Key_PageDown: target = now - pageStep(); break;
      case Qt::Key_PageUp: target = now + pageStep(); break;
      case Qt::Key_Home: target = 0; break;
      case Qt::Key_End: target = maximum(); break;
      default: return QWidget::keyPressEvent(event);  // Space and the rest go to the player
    }
    // A step past an end stops there: Left at 2000 gives -3000 and seeks to 0.
    owner_->seekTo(AudioTime(std::clamp<qint64>(*target, 0, maximum())));
  }

private:
  AudioTime at(qreal x) const {
    const qreal knob = 12;
    // The pointer can leave the widget during a drag, so the share is held between 0 and 1. At a
    // width of 212, x = 56 gives 50 / 200 = 0.25, which is 15000 in a recording of 60000. The
    // lower bound of 1 keeps a very narrow widget from dividing by zero or less.
    const qreal span = std::clamp((x - knob / 2) / std::max<qreal>(1, width() - knob), 0.0, 1.0);
    return AudioTime(qRound64(span * maximum()));
  }

  RecordingPlayer* owner_;
  bool dragging_ = false;
};

RecordingPlayer::RecordingPlayer(QString callId, std::optional<int> seconds, QWidget* parent)
    : QWidget(parent), callId_(std::move(callId)), seconds_(seconds) {
  setObjectName(QStringLiteral("recording-player"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 16, 10);
  column->setSpacing(4);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* play = new RecordingPlayButton(this);
  connect(play, &QAbstractButton::clicked, this, &RecordingPlayer::toggle);
  play_ = play;
  row->addWidget(play_);
  scrubber_ = new Scrubber(this);
  row->addWidget(scrubber_, 1);
  speedButton_ = new RecordingSpeedButton(this);
  connect(speedButton_, &QAbstractButton::clicked, this, &RecordingPlayer::nextSpeed);
  row->addWidget(speedButton_);
  column->addLayout(row);

  auto* times = new QHBoxLayout;
  times->setContentsMargins(kPlaySize + 12, 0, 0, 0);
  const PaletteText::Style small{dmSans(12), role(&AppPalette::muted)};
  elapsed_ = new PaletteText(QString(), small, this);
  elapsed_->setObjectName(QStringLiteral("recording-position"));
  times->addWidget(elapsed_);
  times->addStretch(1);
  total_ = new PaletteText(QString(), small, this);
  total_->setObjectName(QStringLiteral("recording-length"));
  times->addWidget(total_);
  column->addLayout(times);
  failure_ = new PaletteText(QStringLiteral("The recording couldn't be loaded. Tap play to try again."),
                             {dmSans(13), role(&AppPalette::danger), 1.4, 0}, this);
  failure_->setObjectName(QStringLiteral("recording-failed"));
  column->addWidget(failure_);
  // Writes to all the child widgets, so it can only run once the last of them exists.
  refresh();
}

RecordingPlayer::~RecordingPlayer() {
  // The listeners capture this, so they are cancelled before the audio is disposed and can't be
  // called into a half-destroyed player.
  positions_.cancel();
  states_.cancel();
  if (!audio_) return;
  // An exception leaving a destructor would end the program, so a failed dispose is only logged.
  try {
    audio_->dispose();
  } catch (...) {
    debugLog(QStringLiteral("recording: dispose failed: ") + errorText(std::current_exception()));
  }
}

void RecordingPlayer::setSeconds(std::optional<int> seconds) {
  if (seconds == seconds_) return;
  seconds_ = seconds;
  refresh();
}

std::optional<AudioTime> RecordingPlayer::length() const {
  // The length measured on loading wins over the one handed in. The latter is widened to 64 bits
  // before the multiplication, which an int would overflow above about 2.1 million seconds; a
  // negative one counts as 0.
  if (loadedLength_) return loadedLength_;
  if (seconds_) return AudioTime(qint64(std::max(0, *seconds_)) * 1000);
  return std::nullopt;
}

AudioTime RecordingPlayer::shownPosition() const {
  // A dragged point stands before the playing position. The result is held within the length, so a
  // report of 61000 in a recording of 60000 shows as 60000; with an unknown or zero length it is
  // 0.
  const AudioTime shown = dragPosition_.value_or(position_);
  const std::optional<AudioTime> total = length();
  if (!total || total->count() <= 0) return AudioTime(0);
  return std::clamp(shown, AudioTime(0), *total);
}

QString RecordingPlayer::speedLabel() const {
  const double s = speed();
  // Whole speeds lose their decimals: 2.0 becomes "2×", 1.5 stays "1.5×".
  return (s == double(int(s)) ? QString::number(int(s)) : QString::number(s, 'f', 1)) + QStringLiteral("×");
}

void RecordingPlayer::refresh() {
  static_cast<RecordingPlayButton*>(play_)->show(loading_, playing_);
  const std::optional<AudioTime> total = length();
  const bool known = total && total->count() > 0;
  // The range is set before the value, because QSlider forces a value into the range it has at
  // that moment. An unknown length gets the range 0 to 1, which keeps the knob at the start, and a
  // very long one is capped since QSlider counts in int.
  scrubber_->setRange(0, known ? int(std::min<qint64>(total->count(), std::numeric_limits<int>::max())) : 1);
  scrubber_->setValue(int(shownPosition().count()));
  // Seeking needs loaded audio, so the scrubber stays disabled before the first play even when the
  // length is known.
  scrubber_->setEnabled(audio_ && known);
  scrubber_->update();
  speedButton_->setText(speedLabel());
  speedButton_->setAccessibleName(QStringLiteral("Speed ") + speedLabel());
  speedButton_->update();
  elapsed_->setText(formatCallLength(int(shownPosition().count() / 1000)));
  total_->setVisible(total.has_value());
  if (total) total_->setText(formatCallLength(int(total->count() / 1000)));
  failure_->setVisible(failed_);
}

void RecordingPlayer::toggle() {
  // Presses during a load are ignored, so two loads never run side by side. After a failed load
  // audio_ is empty, and the next press loads again.
  if (loading_) return;
  if (audio_) {
    // playing_ isn't changed here; the state listener sets it once the audio reports the change.
    if (playing_)
      audio_->pause();
    else
      audio_->play();
    return;
  }
  fireAndLog(loadAndPlay(), QStringLiteral("recording"));
}

QCoro::Task<> RecordingPlayer::loadAndPlay() {
  QPointer<RecordingPlayer> self(this);
  loading_ = true;
  failed_ = false;
  refresh();
  // Copied because the player, and callId_ with it, may be gone when the download returns.
  const QString id = callId_;
  std::unique_ptr<CallAudio> audio;
  std::exception_ptr failure;
  try {
    Container* container = Container::find(this);
    if (!container) throw AppException(QStringLiteral("the player is in no window"));
    Json properties = Json::object();
    properties["call_id"] = id.toStdString();
    track(*container->read(analyticsProvider), QStringLiteral("call_recording_played"), std::move(properties));
    std::shared_ptr<CallsApi> api = container->read(callsApiProvider);
    const CallAudioFactory make = container->read(callAudioFactoryProvider);
    const QByteArray bytes = co_await api->recording(id);
    // Made only once the bytes are there, so a failed download leaves no audio to dispose.
    audio = make();
    const std::optional<AudioTime> loaded = co_await audio->load(id, bytes);
    // The player was closed during the load: the audio isn't owned by it yet, so it is disposed
    // here. No await follows on this path, so the members can be used directly from here on.
    if (!self) {
      audio->dispose();
      co_return;
    }
    positions_ = audio->position().listen([this](const AudioTime& at) {
      // Reports that arrive during a drag or a seek would pull the knob back to the old place, so
      // they are dropped.
      if (dragPosition_) return;
      position_ = at;
      refresh();
    });
    states_ = audio->state().listen([this](const CallAudio::State& state) {
      playing_ = state.playing;
      // The listeners are attached before audio_ is filled, so a state reported in between must
      // not reach through an empty pointer.
      if (state.ended && audio_) {
        // Played to the end: paused at the start, ready to play again.
        audio_->pause();
        playing_ = false;
        position_ = AudioTime(0);
        fireAndLog(audio_->seek(AudioTime(0)), QStringLiteral("recording rewind"));
      }
      refresh();
    });
    // After this move the local pointer is empty, so the cleanup below disposes only audio that
    // was never handed over.
    audio_ = std::move(audio);
    loadedLength_ = loaded;
    loading_ = false;
    // The speed shown before the first play is the one it plays at.
    if (speed() != 1.0) audio_->setSpeed(speed());
    refresh();
    audio_->play();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  debugLog(QStringLiteral("recording: load failed: ") + errorText(failure));
  if (audio) {
    try {
      audio->dispose();
    } catch (...) {
      debugLog(QStringLiteral("recording: dispose failed: ") + errorText(std::current_exception()));
    }
  }
  // The local audio has been dealt with by now; the lines below touch members and need the player
  // alive. They put it back to its unloaded state with the failure text showing.
  if (!self) co_return;
  positions_.cancel();
  states_.cancel();
  audio_.reset();
  loading_ = false;
  failed_ = true;
  refresh();
}

void RecordingPlayer::nextSpeed() {
  // Wraps to the first speed after the last. It works before anything is loaded too: the choice is
  // kept and applied by loadAndPlay().
  speedIndex_ = (speedIndex_ + 1) % int(std::size(kSpeeds));
  if (audio_) audio_->setSpeed(speed());
  refresh();
}

void RecordingPlayer::drag(AudioTime position) {
  if (!audio_ || !length() || length()->count() <= 0) return;
  // Only the shown point changes while the audio plays on; seekTo() on release makes it real.
  dragPosition_ = position;
  refresh();
}

void RecordingPlayer::seekTo(AudioTime position) {
  if (!audio_ || !length() || length()->count() <= 0) return;
  fireAndLog(seekAndSettle(position), QStringLiteral("recording seek"));
}

QCoro::Task<> RecordingPlayer::seekAndSettle(AudioTime target) {
  QPointer<RecordingPlayer> self(this);
  // The target is shown as a dragged point until the seek is done, so late reports of the old
  // position are ignored. position_ takes it as well, so the knob doesn't jump back when the
  // dragged point is cleared.
  dragPosition_ = target;
  position_ = target;
  refresh();
  try {
    QCoro::Task<> seeking = audio_->seek(target);
    co_await std::move(seeking);
  } catch (...) {
    debugLog(QStringLiteral("recording: seek failed: ") + errorText(std::current_exception()));
  }
  if (!self) co_return;
  // A newer drag begun meanwhile stays.
  if (dragPosition_ == target) dragPosition_.reset();
  refresh();
}

void RecordingPlayer::keyPressEvent(QKeyEvent* event) {
  // Holding Space down sends repeated key events; only the first one toggles, otherwise playback
  // would flicker on and off. The scrubber passes Space on to this handler.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    toggle();
    return;
  }
  QWidget::keyPressEvent(event);
}

void RecordingPlayer::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintOutlinedBox(p, QRectF(rect()), 22, palette.secondary, palette.hairline);
}

}  // namespace vemba
#include "recording_player.moc"
#include "moc_recording_player.cpp"
