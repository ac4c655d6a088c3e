// The engine as the fuzz targets run it: nothing to hear, nothing to read.
#pragma once

#include <cstdint>

namespace fuzzing {

// Every message is formatted, as when a program listens to them all, then dropped.
void format_and_drop_messages();

// A silent output at `rate` Hz, 16-bit stereo, that takes every block at once.
void install_silent_output(int32_t rate);

} // namespace fuzzing
