// Rendering several songs into a folder at once: one worker process per
// song (the engine is one per process), up to the number of jobs at a time,
// under one progress line.
#pragma once

#include "options.h"

namespace korvplay {

// Exit status: 0 when every song was rendered, 1 when one failed (each named
// on standard error), 130 when interrupted (unfinished files are removed).
int render_batch(const Options& options);

} // namespace korvplay
