#include "synth/resample.h"

#include "core/output_driver.h"
#include "core/tables.h"
#include "synth/kernels.h"
#include "synth/voice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace korv {
namespace {

constexpr int32_t FRACTION_BITS = 12;
constexpr int32_t CENTRE_BEND = 8192;
constexpr int32_t FULL_SWEEP = 1 << 16;
constexpr int32_t MAX_STEP = std::numeric_limits<int32_t>::max();

// A walk in progress through one sample. Positions are held in 64 bits so
// that no step, however large, wraps a position around; within the walks
// every value the 32-bit fields hold is reproduced exactly.
struct Walk {
    const int16_t* pcm;
    int16_t* out;   // next output sample
    int32_t wanted; // output samples still to produce
    int64_t pos;
    int32_t step;
};

// Truncates towards zero, limited to the 32-bit range (a NaN gives 0).
int32_t truncate_to_int32(double value) {
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return std::isnan(value) ? 0 : static_cast<int32_t>(value);
}

// The size of a step, from a frames-per-output ratio times 4096. A step of 0
// would never move the voice and would divide the batch sizing by zero, so
// the smallest step is 1 (1/4096 frame per output sample).
int32_t step_size(double ratio) {
    return std::clamp(truncate_to_int32(std::fabs(ratio)), 1, MAX_STEP);
}

// Source frames per output sample at the voice's pitch, times 4096. A sample
// that names no root pitch (0 or less) would divide by zero: it is played at
// its own rate whatever the note.
double step_ratio(const VoiceState& voice) {
    const PatchSample& wave = *voice.wave;
    const double rate = output_driver.rate;
    const double frames_per_second = wave.rate_hz;
    if (wave.key_root <= 0) return frames_per_second / rate * 4096.0;
    return (frames_per_second * voice.pitch) / (static_cast<double>(wave.key_root) * rate) * 4096.0;
}

// Frequency ratio of a bend amount in 1/8192 semitone: a bend of that many
// units over a one-semitone range.
double amount_ratio(int32_t amount) {
    return bend_ratio(CENTRE_BEND + amount, 1);
}

// The frames that may be read: the stated length, never more than the data
// holds (the allocation's zero frames after it cover the interpolator's one
// frame beyond, even at a position exactly on the end).
int64_t playable_length(const PatchSample& wave) {
    return std::min<int64_t>(wave.length, int64_t{wave.pcm.size()} << FRACTION_BITS);
}

// Loops play only while the key is down, unless the envelope ends the voice.
// A loop that encloses nothing or reaches outside the data plays as if the
// sample had none: a zero-length loop would never be left, and reading
// outside the data is never allowed.
bool walks_looped(const VoiceState& voice, const PatchSample& wave, int64_t end) {
    if ((wave.mode_bits & MODE_LOOPING) == 0) return false;
    if ((wave.mode_bits & MODE_ENVELOPE) == 0 && voice.status != Sounding && voice.status != Held)
        return false;
    return 0 <= wave.loop_from && wave.loop_from < wave.loop_to && wave.loop_to <= end;
}

// Produces `n` linearly interpolated outputs, advancing by the step after each.
void interpolate(Walk& walk, int32_t n) {
    active_kernels->interpolate(walk.pcm, walk.pos, walk.step, n, walk.out);
    walk.pos += int64_t{walk.step} * n;
    walk.out += n;
    walk.wanted -= n;
}

// Outputs before passing `boundary`, the last one possibly on it; at most the
// outputs still wanted, and none from the wrong side of the boundary.
int32_t batch_length(const Walk& walk, int64_t boundary) {
    const int64_t n = (boundary - walk.pos) / walk.step + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, walk.wanted));
}

// A batch of a looped walk. Under vibrato the countdown may cut it short; the
// step is then renewed, keeping the direction of travel when asked to.
template <bool Vibrato>
void loop_batch(VoiceState& voice, Walk& walk, int64_t boundary, bool keep_direction) {
    const int32_t n = batch_length(walk, boundary);
    if constexpr (Vibrato) {
        if (voice.vib_countdown < n) {
            interpolate(walk, voice.vib_countdown);
            voice.vib_countdown = voice.vib_period;
            walk.step = vibrato_step(voice, keep_direction && walk.step < 0);
            return;
        }
        voice.vib_countdown -= n;
    }
    interpolate(walk, n);
}

// A position on the loop end is played, as a batch plays its last output on
// its boundary; only a position beyond it goes back by whole loop lengths,
// into (from, to]. Wrapping at the same place whether or not a run ended
// there keeps the output independent of where blocks end.
void wrap_into_loop(Walk& walk, int64_t from, int64_t to) {
    const int64_t span = to - from;
    if (walk.pos > to) walk.pos -= (walk.pos - to + span - 1) / span * span;
}

// A step longer than a ping-pong loop can carry the position beyond both ends
// at once. Such a position is folded back as repeated reflections would fold
// it, facing inwards at the ends, so that every output lies inside the loop.
// Positions inside the loop are left alone.
void fold_into_loop(Walk& walk, int64_t from, int64_t to) {
    if (walk.pos >= from && walk.pos <= to) return;
    const int64_t span = to - from;
    int64_t phase = (walk.pos - from) % (2 * span);
    if (phase < 0) phase += 2 * span;
    const bool forwards = walk.step > 0 ? phase < span : (phase == 0 || phase > span);
    walk.pos = phase <= span ? from + phase : to - (phase - span);
    walk.step = forwards ? std::abs(walk.step) : -std::abs(walk.step);
}

void turn_at_loop_ends(Walk& walk, int64_t from, int64_t to) {
    if (walk.pos >= to) {
        walk.pos = 2 * to - walk.pos;
        walk.step = -walk.step;
    } else if (walk.pos <= from) {
        walk.pos = 2 * from - walk.pos;
        walk.step = -walk.step;
    }
    fold_into_loop(walk, from, to);
}

template <bool Vibrato> void walk_forward(VoiceState& voice, Walk& walk, int64_t from, int64_t to) {
    walk.step = std::abs(walk.step);
    while (walk.wanted > 0) {
        wrap_into_loop(walk, from, to);
        loop_batch<Vibrato>(voice, walk, to, false);
    }
    // The position is kept as the walk left it, since a released voice goes
    // on from there past the loop; only a position beyond the 32-bit field
    // is wrapped now rather than at the next run.
    if (walk.pos > std::numeric_limits<int32_t>::max()) wrap_into_loop(walk, from, to);
}

template <bool Vibrato>
void walk_pingpong(VoiceState& voice, Walk& walk, int64_t from, int64_t to) {
    // The attack before the loop is played once, forwards. (A position on
    // loop_from may face backwards after a turn; its outputs are the same.)
    if (walk.pos <= from) walk.step = std::abs(walk.step);
    while (walk.wanted > 0 && walk.pos <= from)
        loop_batch<Vibrato>(voice, walk, from, false);
    if (walk.pos > to) fold_into_loop(walk, from, to);
    while (walk.wanted > 0) {
        loop_batch<Vibrato>(voice, walk, walk.step > 0 ? to : from, true);
        turn_at_loop_ends(walk, from, to);
    }
}

// The unlooped walk under vibrato. The countdown is tested before each
// output, so a renewed step lasts vib_period + 1 outputs, and the walk stops
// as soon as the position reaches the end.
void walk_unlooped_vibrato(VoiceState& voice, Walk& walk, int64_t end) {
    while (walk.wanted > 0 && walk.pos < end) {
        int64_t at_this_step = voice.vib_countdown;
        if (at_this_step == 0) {
            walk.step = vibrato_step(voice, false);
            at_this_step = int64_t{voice.vib_period} + 1;
        }
        const int64_t before_end = (end - walk.pos - 1) / walk.step + 1;
        const auto n =
            static_cast<int32_t>(std::min({at_this_step, before_end, int64_t{walk.wanted}}));
        interpolate(walk, n);
        voice.vib_countdown = static_cast<int32_t>(at_this_step - n);
    }
}

// Plays towards the end of the data; returns the outputs to mix. Once the
// position reaches the end the voice ends and the last output is dropped. A
// voice already at the end produces nothing.
int32_t walk_unlooped(VoiceState& voice, Walk& walk, int64_t end) {
    const int32_t wanted = walk.wanted;
    walk.step = std::abs(walk.step);
    if (voice.vib_period > 0) {
        walk_unlooped_vibrato(voice, walk, end);
        voice.step = walk.step;
    } else if (walk.pos < end) {
        interpolate(walk, batch_length(walk, end));
    }
    const int32_t produced = wanted - walk.wanted;
    if (walk.pos < end) {
        voice.pos = static_cast<int32_t>(walk.pos);
        return produced;
    }
    voice.pos = static_cast<int32_t>(end);
    voice_finish(voice);
    return std::max(produced - 1, 0);
}

// Pre-resampled data is handed out frame by frame, in place.
const int16_t* hand_out_in_place(VoiceState& voice, int64_t end, int32_t& count) {
    const int64_t frame = std::clamp<int64_t>(voice.pos >> FRACTION_BITS, 0, end >> FRACTION_BITS);
    const int64_t left = (end >> FRACTION_BITS) - frame;
    if (count < left) {
        voice.pos += count << FRACTION_BITS;
    } else {
        voice_finish(voice);
        count = static_cast<int32_t>(left);
    }
    return voice.wave->pcm.data() + frame;
}

} // namespace

void voice_update_pitch(VoiceState& voice) {
    if (voice.wave->rate_hz == 0) return;
    if (voice.vib_period != 0)
        std::fill(std::begin(voice.vib_step_cache), std::end(voice.vib_step_cache), 0);
    ChannelState& channel = channels[voice.channel];
    const int32_t bend = channel.bend;
    if (bend == CENTRE_BEND || bend < 0 || bend > 16383) {
        voice.pitch = voice.base_pitch;
    } else {
        if (channel.bend_ratio == 0.0) channel.bend_ratio = bend_ratio(bend, channel.bend_range);
        // Wide bend ranges can carry a high note beyond the 32-bit range.
        voice.pitch = truncate_to_int32(bend < CENTRE_BEND ? voice.base_pitch / channel.bend_ratio
                                                           : voice.base_pitch * channel.bend_ratio);
    }
    const int32_t step = step_size(step_ratio(voice));
    voice.step = voice.step < 0 ? -step : step;
}

const int16_t* voice_resample(VoiceState& voice, int32_t& count) {
    count = std::clamp(count, 0, BLOCK_FRAMES);
    const PatchSample& wave = *voice.wave;
    const int64_t end = playable_length(wave);
    if (wave.rate_hz == 0) return hand_out_in_place(voice, end, count);

    // A voice that was never pitched has step 0; it creeps forward instead.
    Walk walk{wave.pcm.data(), voice_scratch.data(), count, voice.pos,
              voice.step != 0 ? voice.step : 1};
    if (!walks_looped(voice, wave, end)) {
        count = walk_unlooped(voice, walk, end);
        return voice_scratch.data();
    }
    const bool vibrato = voice.vib_period > 0; // a period of 0 (or less) means none
    const bool pingpong = (wave.mode_bits & MODE_PINGPONG) != 0;
    if (pingpong)
        (vibrato ? walk_pingpong<true> : walk_pingpong<false>)(voice, walk, wave.loop_from,
                                                               wave.loop_to);
    else
        (vibrato ? walk_forward<true> : walk_forward<false>)(voice, walk, wave.loop_from,
                                                             wave.loop_to);
    voice.pos = static_cast<int32_t>(walk.pos);
    voice.step = walk.step;
    return voice_scratch.data();
}

int vibrato_fold(int phase) {
    if (phase < 16) return 15 - phase;
    if (phase < 48) return phase - 16;
    return 79 - phase;
}

int32_t vibrato_step(VoiceState& voice, bool negative) {
    voice.vib_phase = (voice.vib_phase + 1) & 63;
    int32_t& cached = voice.vib_step_cache[vibrato_fold(voice.vib_phase)];
    int32_t step = cached;
    if (step == 0) {
        int32_t depth = voice.wave->vib_depth << 7;
        if (voice.vib_sweep_step != 0) {
            voice.vib_sweep_pos += voice.vib_sweep_step;
            if (voice.vib_sweep_pos < FULL_SWEEP)
                depth = (voice.vib_sweep_pos * depth) >> 16;
            else
                voice.vib_sweep_step = 0;
        }
        const double ratio = step_ratio(voice);
        const auto bend =
            static_cast<int32_t>(std::sin(voice.vib_phase * 16 * std::numbers::pi / 512) * depth);
        step = step_size(bend < 0 ? ratio / amount_ratio(-bend) : amount_ratio(bend) * ratio);
        // Only a settled vibrato is cached: during the sweep the depth grows.
        if (voice.vib_sweep_step == 0) cached = step;
    }
    return negative ? -step : step;
}

} // namespace korv
