// The engine's one output driver: the output format settings it carries and
// the operations the output subsystem fills in. Declared here so that every
// subsystem reads the output rate from one place.
#pragma once

#include "core/records.h"

#include <atomic>
#include <cstdint>

namespace korv {

enum : int32_t {
    OUT_MONO = 1,
    OUT_SIGNED = 2,
    OUT_16BIT = 4,
};

struct OutputDriver {
    int32_t rate = 22050;
    // The open settles it on the player thread while the configuration
    // may be read.
    std::atomic<int32_t> encoding{OUT_SIGNED | OUT_16BIT};
    int32_t buffer_count = 4;
    const char* name = "Quaverly wave output";
    char letter = 'd';
    // Operations; none until the output subsystem installs them.
    int (*open)() = nullptr;
    void (*close)() = nullptr;
    // 0; -1: the device stopped; PLAY_RESULT_SONG_END: the output file is
    // full and the song ends here.
    int32_t (*write)(const MixValue* mix, int32_t frames) = nullptr;
    void (*drain)() = nullptr;
    void (*discard)() = nullptr;
    void (*fade_out)() = nullptr; // drops what is queued after a short fade
    // The song sample of the first frame the next write gives, set by the
    // play loop before each write, so that the driver knows which part of
    // the song each buffer holds (player thread only).
    int32_t block_song_time = 0;
    // Set while the device is open, so that a fatal allocation failure can
    // silence and close it before the process ends.
    std::atomic<bool> device_open{false};
};
extern OutputDriver output_driver;

inline int output_channels() {
    return (output_driver.encoding & OUT_MONO) ? 1 : 2;
}

} // namespace korv
