#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace vemba {

// The player of a call's recording, by the call's id and, when known, its length in seconds. This build
// has no audio playback of its own, so the player shows the recording and its length and hands a tap on
// play to its owner (`playRequested`), which opens the recording where the system can play it.
class RecordingPlayer : public QWidget {
  Q_OBJECT
public:
  RecordingPlayer(QString callId, std::optional<int> seconds, QWidget* parent = nullptr);

  const QString& callId() const { return callId_; }
  std::optional<int> seconds() const { return seconds_; }
  // "0:42", "12:05", "1:02:03"; empty without a length (or a negative one).
  static QString lengthLabel(std::optional<int> seconds);

signals:
  void playRequested();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString callId_;
  std::optional<int> seconds_;
};

}  // namespace vemba
