// How loud each voice is on each side: a static gain (sample gain, channel
// volume and expression, velocity, master gain, panning) times the six-stage
// envelope and the tremolo, turned into the integer output levels 0..8191
// that the mixer uses until the next control update.
#pragma once

#include "core/records.h"

namespace korv {

// Amplification as a factor; recomputed at the start of each song and after
// each volume command.
extern double master_gain;
void master_gain_update();

// Sets pan_mode, gain_left and gain_right from the channel and the voice.
void voice_compute_gain(VoiceState& voice);
// Sets level_left (and level_right when spread) from the gains, the tremolo
// factor and the envelope level.
void voice_apply_levels(VoiceState& voice);

// Enters the next envelope stage that moves the level; true when no stage is
// left and the voice has ended (it is then idle).
bool voice_next_stage(VoiceState& voice);
// One control period of the envelope; true when the voice has ended.
bool voice_envelope_step(VoiceState& voice);
// One control period of the tremolo: sweep, phase and trem_gain.
void voice_tremolo_step(VoiceState& voice);
// The once-per-control-period update the mixer calls; true when the voice
// has ended.
bool voice_control_update(VoiceState& voice);

// Starts the release of a voice whose key was let go.
void voice_release(VoiceState& voice);

} // namespace korv
