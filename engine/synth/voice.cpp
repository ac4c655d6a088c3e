/*
 * Resets a voice for a new note, taking settings from the sample and channel, then runs the pitch,
 * gain and envelope steps on the filled-in fields.
 */
#include "synth/voice.h"

#include "synth/envelope.h"
#include "synth/resample.h"

#include <algorithm>
#include <iterator>

namespace korv {

void voice_start(VoiceState& voice, const PatchSample& wave, const SongEvent& note, int32_t pitch) {
    const ChannelState& cs = channels[note.channel & 15];
    voice.status = Sounding;
    voice.channel = note.channel;
    voice.note = note.a;
    voice.velocity = note.b;
    voice.wave = &wave;
    voice.base_pitch = pitch;
    voice.pos = 0;
    // Not negative, so voice_update_pitch picks a forward step even if the previous note ended
    // travelling backwards.
    voice.step = 0;
    voice.trem_phase = 0;
    voice.trem_sweep_pos = 0;
    voice.trem_gain = 1.0; // not the previous note's, until the first update
    voice.trem_phase_step = wave.trem_phase_step;
    voice.trem_sweep_step = wave.trem_sweep_step;
    voice.vib_sweep_pos = 0;
    voice.vib_sweep_step = wave.vib_sweep_step;
    voice.vib_phase = 0;
    voice.vib_period = wave.vib_period;
    // At 0, the first vibrato run fetches a fresh step before producing output.
    voice.vib_countdown = 0;
    std::fill(std::begin(voice.vib_step_cache), std::end(voice.vib_step_cache), 0);
    // A channel pan of -1 leaves the sample's own pan in force.
    voice.pan = cs.pan != -1 ? cs.pan : wave.pan;
    voice_update_pitch(voice);
    voice_compute_gain(voice);
    voice_start_envelope(voice);
}

} // namespace korv
