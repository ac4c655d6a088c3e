#include "synth/envelope.h"

#include "core/output_driver.h"
#include "core/settings.h"
#include "core/tables.h"
#include "synth/voice.h"

#include <cmath>
#include <numbers>

namespace korv {

double master_gain = EngineSettings{}.amplification * 0.01;

namespace {

constexpr int32_t MAX_LEVEL = 8191;
constexpr int32_t FULL_SWEEP = 1 << 16;
constexpr int32_t FIRST_RELEASE_STAGE = 3;
constexpr int32_t LAST_STAGE = 5;

bool has_envelope(const VoiceState& voice) {
    return (voice.wave->mode_bits & MODE_ENVELOPE) != 0;
}
bool key_is_down(const VoiceState& voice) {
    return voice.status == Sounding || voice.status == Held;
}

// Gain times 4096, truncated and limited to 0..8191. The lower limit (and a
// NaN giving 0) only matters for gains no patch produces; it keeps the
// conversion defined for any double.
int32_t output_level(double gain) {
    const double scaled = gain * 4096.0;
    if (scaled >= MAX_LEVEL) return MAX_LEVEL;
    return scaled > 0.0 ? static_cast<int32_t>(scaled) : 0;
}

} // namespace

void master_gain_update() {
    master_gain = settings.amplification * 0.01;
}

void voice_compute_gain(VoiceState& voice) {
    const ChannelState& channel = channels[voice.channel];
    const int32_t loudness = channel.expression * voice.velocity * channel.volume;
    const double g0 = voice.wave->gain * loudness * master_gain;
    const int32_t pan = voice.pan;
    if ((output_driver.encoding & OUT_MONO) != 0 || (pan >= 61 && pan <= 67)) {
        voice.pan_mode = Centre;
        voice.gain_left = g0 * 0x1p-21;
    } else if (pan <= 4 || pan >= 124) {
        // A voice hard at one side gets twice a centred voice's level there;
        // its one level is kept as the left one.
        voice.pan_mode = pan <= 4 ? LeftOnly : RightOnly;
        voice.gain_left = g0 * 0x1p-20;
    } else {
        const double g = g0 * 0x1p-27;
        voice.pan_mode = Spread;
        voice.gain_right = pan * g;
        voice.gain_left = (127 - pan) * g;
    }
}

void voice_apply_levels(VoiceState& voice) {
    double left = voice.gain_left;
    double right = voice.gain_right;
    if (voice.trem_phase_step != 0) {
        left *= voice.trem_gain;
        right *= voice.trem_gain;
    }
    if (has_envelope(voice)) {
        const double factor = VOLUME_CURVE[voice.env_level >> 23];
        left *= factor;
        right *= factor;
    }
    voice.level_left = output_level(left);
    if (voice.pan_mode == Spread) voice.level_right = output_level(right);
}

bool voice_next_stage(VoiceState& voice) {
    const PatchSample& wave = *voice.wave;
    for (int32_t stage = voice.env_stage; stage <= LAST_STAGE; ++stage) {
        if (stage >= FIRST_RELEASE_STAGE && has_envelope(voice) && key_is_down(voice)) {
            voice.env_step = 0; // hold at the sustain level until the key is let go
            return false;
        }
        voice.env_stage = stage + 1;
        const int32_t goal = wave.env_level[stage];
        // Stages that would not move the level are passed over, and so are
        // release stages that would raise it.
        if (voice.env_level != goal && (stage < FIRST_RELEASE_STAGE || voice.env_level > goal)) {
            // A stage without a rate would never reach its goal and hold the
            // note for ever: it takes its goal at once.
            if (wave.env_step[stage] == 0) {
                voice.env_level = goal;
                continue;
            }
            voice.env_goal = goal;
            voice.env_step = goal < voice.env_level ? -wave.env_step[stage] : wave.env_step[stage];
            return false;
        }
    }
    const bool was_fading = voice.status == Fading;
    voice.status = Idle;
    if (!was_fading) control.report_note(voice_number(voice));
    return true;
}

bool voice_envelope_step(VoiceState& voice) {
    // Summed in 64 bits: the fastest rates step by more than the room left
    // above a loud level in 32 bits. The goal caps the result, so the level
    // stays within the goals' range.
    const int64_t level = int64_t{voice.env_level} + voice.env_step;
    const bool reached = (voice.env_step < 0 && level <= voice.env_goal) ||
                         (voice.env_step > 0 && level >= voice.env_goal);
    if (!reached) {
        voice.env_level = static_cast<int32_t>(level);
        return false;
    }
    voice.env_level = voice.env_goal;
    return voice_next_stage(voice);
}

void voice_tremolo_step(VoiceState& voice) {
    int32_t depth = voice.wave->trem_depth << 7;
    if (voice.trem_sweep_step != 0) {
        voice.trem_sweep_pos += voice.trem_sweep_step;
        if (voice.trem_sweep_pos >= FULL_SWEEP)
            voice.trem_sweep_step = 0;
        else
            depth = (voice.trem_sweep_pos * depth) >> 16;
    }
    // The phase wraps around in 32 bits after hours of one note; a cycle is
    // 1 << 15, so the wrap keeps the phase within its cycle.
    voice.trem_phase = static_cast<int32_t>(static_cast<uint32_t>(voice.trem_phase) +
                                            static_cast<uint32_t>(voice.trem_phase_step));
    const double wave = std::sin((voice.trem_phase >> 5) * std::numbers::pi / 512.0);
    voice.trem_gain = 1.0 - (1.0 + wave) * depth * 0x1p-17;
}

bool voice_control_update(VoiceState& voice) {
    if (voice.env_step != 0 && voice_envelope_step(voice)) return true;
    if (voice.trem_phase_step != 0) voice_tremolo_step(voice);
    voice_apply_levels(voice);
    return false;
}

void voice_release(VoiceState& voice) {
    voice.status = Releasing;
    // Without an envelope the voice keeps its level and ends with its data.
    if (!has_envelope(voice)) return;
    voice.env_stage = FIRST_RELEASE_STAGE;
    voice_next_stage(voice);
    voice_apply_levels(voice);
    control.report_note(voice_number(voice));
}

void voice_start_envelope(VoiceState& voice) {
    if (has_envelope(voice)) {
        voice.env_stage = 0;
        voice.env_level = 0;
        voice.ctl_countdown = 0;
        voice_next_stage(voice);
    } else {
        voice.env_step = 0;
    }
    voice_apply_levels(voice);
}

} // namespace korv
