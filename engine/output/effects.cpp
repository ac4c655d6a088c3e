#include "output/effects.h"

#include "core/search_path.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace korv {

namespace {

struct SurroundState {
    int32_t channels = 0;
    int32_t percent = 0;
};
SurroundState surround;

template <typename Sample> struct DelayLine {
    std::unique_ptr<Sample[]> entries; // none: reverb off
    int32_t length = 0;
    int32_t read_pos = 0;
    int32_t write_pos = 0;
    int32_t channels = 0;
    int32_t percent = 0;
};
DelayLine<int16_t> delay_16;
DelayLine<uint8_t> delay_8;

void reverb_off() {
    delay_16 = {};
    delay_8 = {};
}

// Products are taken in 64 bits: the percentages come from settings that
// nothing limits, and must never overflow.
template <typename Sample> Sample limited(int64_t value) {
    return static_cast<Sample>(std::clamp<int64_t>(value, std::numeric_limits<Sample>::min(),
                                                   std::numeric_limits<Sample>::max()));
}

template <typename Sample> void widen(Sample* block, int32_t frames) {
    if (surround.channels != 2 || surround.percent == 0) return;
    const int64_t p = surround.percent;
    for (std::ptrdiff_t f = 0; f < frames; ++f) {
        const int64_t left = block[2 * f];
        const int64_t right = block[2 * f + 1];
        block[2 * f] = limited<Sample>(left + (left - right) * p / 100);
        block[2 * f + 1] = limited<Sample>(right + (right - left) * p / 100);
    }
}

// The read position runs `channels` entries ahead of the write position in
// a line of channels * d + 1 entries, so each sample comes back after
// channels * (d - 1) + 1 samples: d frames later in mono, crossing over
// between the channels in stereo.
template <typename Sample>
void build_line(DelayLine<Sample>& line, Sample silence, int32_t channels, int32_t rate,
                int32_t delay_ms, int32_t percent) {
    reverb_off();
    if (channels <= 0 || rate <= 0 || delay_ms <= 0 || percent <= 0) return;
    const int64_t frames = int64_t{rate} * delay_ms / 1000;
    const int64_t length = channels * frames + 1;
    // Under one frame the read position would start outside the line.
    if (frames < 1 || static_cast<uint64_t>(length) * sizeof(Sample) > ALLOC_LIMIT) return;
    line.entries.reset(new (std::nothrow) Sample[static_cast<std::size_t>(length)]);
    if (!line.entries) return;
    std::fill_n(line.entries.get(), length, silence);
    line.length = static_cast<int32_t>(length);
    line.read_pos = channels;
    line.write_pos = 0;
    line.channels = channels;
    line.percent = std::min(percent, 100);
}

template <typename Sample, typename Feedback>
void echo(DelayLine<Sample>& line, Sample* block, int32_t samples, Feedback feedback) {
    if (!line.entries) return;
    const int32_t whole_frames = samples / line.channels * line.channels;
    for (int32_t i = 0; i < whole_frames; ++i) {
        const int32_t delayed = line.entries[line.read_pos];
        const Sample out = limited<Sample>(block[i] + feedback(delayed, line.percent));
        line.entries[line.write_pos] = out;
        if (++line.read_pos == line.length) line.read_pos = 0;
        if (++line.write_pos == line.length) line.write_pos = 0;
        block[i] = out;
    }
}

} // namespace

void surround_setup(int32_t channels, int32_t percent) {
    surround.channels = channels;
    surround.percent = percent;
}

void reverb_setup_16(int32_t channels, int32_t rate, int32_t delay_ms, int32_t percent) {
    build_line<int16_t>(delay_16, 0, channels, rate, delay_ms, percent);
}

void reverb_setup_8(int32_t channels, int32_t rate, int32_t delay_ms, int32_t percent) {
    build_line<uint8_t>(delay_8, 128, channels, rate, delay_ms, percent);
}

void surround_apply_16(int16_t* block, int32_t length) {
    widen(block, length / 4);
}

void surround_apply_8(uint8_t* block, int32_t length) {
    widen(block, length / 2);
}

void reverb_apply_16(int16_t* block, int32_t length) {
    echo(delay_16, block, length / 2, [](int64_t delayed, int64_t p) { return delayed * p / 100; });
}

// Half the feedback of the 16-bit variant for the same percentage.
void reverb_apply_8(uint8_t* block, int32_t length) {
    echo(delay_8, block, length,
         [](int64_t delayed, int64_t p) { return (delayed - 128) * p / 200; });
}

void effects_off() {
    surround.percent = 0;
    reverb_off();
}

} // namespace korv
