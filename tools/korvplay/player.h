// Plays, renders or describes MIDI files through the engine's public API.
#pragma once

#include "options.h"

#include <string>

namespace korvplay {

// Exit status when there is no sound device to play through.
constexpr int NO_DEVICE_STATUS = 3;

// Exit status: 0 when every file played, 1 when one failed, NO_DEVICE_STATUS
// when nothing can be played for want of a sound device.
int run(const Options& options);

// With -o DIR/ a song is written to DIR/NAME.wav.part and renamed to
// DIR/NAME.wav once complete, so that no half file ever bears the final name.
std::string partial_wav_target(const Options& options, const std::string& file);

} // namespace korvplay
