#include "synth/mix.h"

#include "core/output_driver.h"
#include "core/settings.h"
#include "synth/envelope.h"
#include "synth/kernels.h"
#include "synth/play_state.h"
#include "synth/resample.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace korv {

PlayState play_state;

namespace {

template <Layout K> constexpr int32_t VALUES_PER_FRAME = K == Layout::Mono ? 1 : 2;

template <Layout K>
void add_run(MixValue* out, const int16_t* samples, int32_t n, int32_t left, int32_t right) {
    active_kernels->add_run[int(K)](out, samples, n, left, right);
}

// For voices whose levels stand still: straight through the run.
template <Layout K>
void mix_plain(MixValue* out, const int16_t* samples, int32_t n, VoiceState& voice) {
    add_run<K>(out, samples, n, voice.level_left, voice.level_right);
}

// For voices with a moving envelope or a tremolo: the run is cut at every
// control-period boundary of the voice's life, where the levels are updated.
// The countdown carries over from block to block; a voice that ends at an
// update has the rest of its run dropped.
template <Layout K>
void mix_updating(MixValue* out, const int16_t* samples, int32_t n, VoiceState& voice) {
    // A period of 0 would never move on; the output rate's limits rule it
    // out, this guards a period set by hand.
    const int32_t period = std::max(settings.control_period, 1);
    int32_t until_update = voice.ctl_countdown;
    if (until_update <= 0) {
        until_update = period;
        if (voice_control_update(voice)) return;
    }
    while (until_update < n) {
        add_run<K>(out, samples, until_update, voice.level_left, voice.level_right);
        out += until_update * VALUES_PER_FRAME<K>;
        samples += until_update;
        n -= until_update;
        until_update = period;
        if (voice_control_update(voice)) return;
    }
    add_run<K>(out, samples, n, voice.level_left, voice.level_right);
    voice.ctl_countdown = until_update - n;
}

// A cut voice falls linearly to silence over its run of n >= 1 samples; the
// first sample is already one decrement down. A single level stops below 0;
// spread levels each stop at 0.
template <Layout K>
void mix_fade(MixValue* out, const int16_t* samples, int32_t n, VoiceState& voice) {
    int32_t left = voice.level_left;
    int32_t right = voice.level_right;
    const int32_t left_drop = std::max(left / n, 1);
    const int32_t right_drop = std::max(right / n, 1);
    for (int32_t i = 0; i < n; ++i) {
        if constexpr (K == Layout::Spread) {
            left = std::max(left - left_drop, 0);
            right = std::max(right - right_drop, 0);
        } else {
            left -= left_drop;
            if (left < 0) return;
        }
        plain_kernels().add_run[int(K)](out + i * VALUES_PER_FRAME<K>, samples + i, 1, left, right);
    }
}

using Kernel = void (*)(MixValue* out, const int16_t* samples, int32_t n, VoiceState& voice);
struct Kernels {
    Kernel plain;
    Kernel updating;
    Kernel fade;
};
template <Layout K> constexpr Kernels KERNELS_FOR{mix_plain<K>, mix_updating<K>, mix_fade<K>};

const Kernels& kernels_for(const VoiceState& voice) {
    if ((output_driver.encoding & OUT_MONO) != 0) return KERNELS_FOR<Layout::Mono>;
    switch (voice.pan_mode) {
    case LeftOnly:
        return KERNELS_FOR<Layout::LeftOnly>;
    case RightOnly:
        return KERNELS_FOR<Layout::RightOnly>;
    case Centre:
        return KERNELS_FOR<Layout::Centre>;
    default:
        return KERNELS_FOR<Layout::Spread>;
    }
}

} // namespace

void voice_mix(MixValue* buffer, VoiceState& voice, int32_t count) {
    const Kernels& kernels = kernels_for(voice);
    if (voice.status == Fading) {
        int32_t run = std::min(count, FADE_SAMPLES);
        const int16_t* samples = voice_resample(voice, run);
        if (run > 0) kernels.fade(buffer, samples, run, voice);
        voice.status = Idle; // reported when it was cut
        return;
    }
    const int16_t* samples = voice_resample(voice, count);
    const bool needs_updates = voice.env_step != 0 || voice.trem_phase_step != 0;
    (needs_updates ? kernels.updating : kernels.plain)(buffer, samples, count, voice);
}

void render_block(int32_t count) {
    const int32_t values_per_frame = output_channels();
    MixValue* block = play_state.mix_write_pos;
    // A request beyond the room left in the buffer is cut to it, so that no
    // write ever leaves mix_buffer.
    const int64_t room = (mix_buffer.data() + mix_buffer.size() - block) / values_per_frame;
    count =
        static_cast<int32_t>(std::clamp<int64_t>(count, 0, std::min<int64_t>(room, BLOCK_FRAMES)));
    std::fill_n(block, count * values_per_frame, MixValue{0});
    const int32_t in_use = std::min(settings.voices, VOICE_TABLE_SIZE);
    for (int32_t i = 0; i < in_use; ++i)
        if (voices[i].status != Idle) voice_mix(block, voices[i], count);
    play_state.song_clock += count;
}

} // namespace korv
