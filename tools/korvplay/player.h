// Plays, renders or describes MIDI files through the engine's public API.
#pragma once

#include "options.h"

namespace korvplay {

// Exit status when there is no sound device to play through.
constexpr int NO_DEVICE_STATUS = 3;

// Exit status: 0 when every file played, 1 when one failed, NO_DEVICE_STATUS
// when nothing can be played for want of a sound device.
int run(const Options& options);

} // namespace korvplay
