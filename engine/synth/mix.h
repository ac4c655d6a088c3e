// Mixing the voices into blocks of mix_buffer: each active voice's next run
// of resampled samples, times its integer output levels, is added into the
// block's accumulators, with envelope and tremolo updates every
// control_period samples of the voice's life and a short fade for voices
// being cut.
#pragma once

#include "core/records.h"

#include <cstdint>

namespace korv {

// A cut voice is faded out over at most this many samples.
constexpr int32_t FADE_SAMPLES = 20;

// Renders `count` frames (1..4096, within the room left in mix_buffer) of
// all voices at the play state's write position and advances the song clock.
void render_block(int32_t count);

// Mixes the voice's next `count` samples into `buffer`, the block start.
void voice_mix(MixValue* buffer, VoiceState& voice, int32_t count);

} // namespace korv
