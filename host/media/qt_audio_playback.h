/*
 * Declares the maker of an audio player that the caller owns.
 */
#pragma once

#include <memory>

#include "plugins/audio_playback.h"

namespace vemba {

std::unique_ptr<AudioPlayback> makeQtAudioPlayback();

}  // namespace vemba
