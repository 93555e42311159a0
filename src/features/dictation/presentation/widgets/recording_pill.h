#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

#include "features/dictation/domain/dictation_state.h"

class QLabel;

namespace vemba {

class TypingDots;
class Waveform;

// The round cancel cross of the recording pill: a 32 px circle in a 40 × 40 hit area.
class RecordingCancelCross : public QAbstractButton {
  Q_OBJECT
public:
  explicit RecordingCancelCross(std::function<void()> onCancel, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(40, 40); }

protected:
  void paintEvent(QPaintEvent* event) override;
};

// Shown in place of a text field while recording or transcribing: the cancel cross, then the waveform
// and the elapsed time, or "Transcribing" with the typing dots. 58 high in both.
class RecordingPill : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 58;

  RecordingPill(DictationState state, std::function<void()> onCancel, QWidget* parent = nullptr);
  void setState(const DictationState& state);
  const DictationState& state() const { return state_; }

protected:
  void changeEvent(QEvent* event) override;

private:
  void restyle();

  DictationState state_;
  Waveform* waveform_;
  QLabel* elapsed_;
  QLabel* transcribing_;
  TypingDots* dots_;
  QWidget* dotsBox_;
  QWidget* elapsedBox_;
};

}  // namespace vemba
