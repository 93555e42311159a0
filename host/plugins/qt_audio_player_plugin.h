#pragma once

#include <QString>

#include <chrono>
#include <memory>

#include "features/calls/data/call_audio.h"

namespace vemba {

class AudioPlaybackFactory;

// Recordings played through Qt Multimedia, which the media module (host/media) wraps: the module loads
// when the first player is made, never at start-up. Without the module there is no player (create throws).
class QtAudioPlayerPlugin : public AudioPlayers {
public:
  // How long a file may take to be ready.
  static constexpr std::chrono::milliseconds kLoadTimeout{10000};

  // `module`: the media module's file (tests give another).
  explicit QtAudioPlayerPlugin(QString module);
  ~QtAudioPlayerPlugin() override;

  std::unique_ptr<AudioPlayer> create() override;
  // Whether the module has been loaded (by a player made).
  bool loaded() const { return factory_ != nullptr; }

private:
  QString module_;
  AudioPlaybackFactory* factory_ = nullptr;
};

}  // namespace vemba
