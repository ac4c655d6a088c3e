// Playing a voice's sample at the voice's pitch: the playback step from the
// note, the channel's pitch bend and the output rate, and the walks through
// the 16-bit data (unlooped, forward loop, ping-pong loop, each with or
// without vibrato) that interpolate the voice's next run of output samples.
#pragma once

#include "core/records.h"

#include <cstdint>

namespace korv {

// Recomputes pitch and step; the direction of travel is kept.
void voice_update_pitch(VoiceState& voice);

// The voice's next `count` output samples (at most 4096). On return `count`
// is the number to mix, fewer when the voice ended during the run. The
// samples are in voice_scratch, or in the sample itself when its data was
// pre-resampled to the output rate.
const int16_t* voice_resample(VoiceState& voice, int32_t& count);

// Advances the vibrato phase and gives the step for the next vibrato period,
// negated when `negative`.
int32_t vibrato_step(VoiceState& voice, bool negative);
// The step cache slot of a vibrato phase 0..63: phases mirrored around the
// sine's peaks share a slot.
int vibrato_fold(int phase);

} // namespace korv
