// Plays, renders or describes MIDI files through the engine's public API.
#pragma once

#include "options.h"

namespace korvplay {

// Exit status: 0 when every file played, 1 when one failed.
int run(const Options& options);

} // namespace korvplay
