#include "instruments/pre_resample.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/tables.h"

#include <algorithm>

namespace korv {
namespace {

constexpr const char* NOTE_NAMES[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};

// Four-point Lagrange interpolation at position p (12 fraction bits) over
// the frames i - 1 .. i + 2; the frames around the data are the zero margins.
int16_t cubic_frame(const int16_t* pcm, int32_t p) {
    const int32_t i = p >> 12;
    const int32_t ym1 = pcm[i - 1], y0 = pcm[i], y1 = pcm[i + 1], y2 = pcm[i + 2];
    const double x = (p & 4095) / 4096.0;
    const int32_t a = 3 * (y0 - y1) + y2 - ym1;
    const int32_t b = 3 * (y1 + ym1 - 2 * y0);
    const int32_t e = 6 * y1 - 3 * y0 - 2 * ym1 - y2;
    const double value = ((a * x + b) * x + e) * (x / 6) + y0;
    return static_cast<int16_t>(std::clamp(static_cast<int32_t>(value), -32768, 32767));
}

int16_t linear_frame(const int16_t* pcm, int32_t p) {
    const int32_t i = p >> 12;
    const int32_t fraction = p & 4095;
    if (fraction == 0) return pcm[i];
    return static_cast<int16_t>(pcm[i] + (((pcm[i + 1] - pcm[i]) * fraction) >> 12));
}

// `frames` new frames stepping `step` through the source from its first
// frame: cubic frames, then one linear frame, then half of it, which lets
// the note end without a click.
void resample_frames(const int16_t* source, int32_t frames, int32_t step, int16_t* out) {
    int32_t p = step;
    int32_t k = 0;
    if (frames != 2) out[k++] = source[0];
    for (int32_t n = 0; n < frames - 3; ++n, p += step)
        out[k++] = cubic_frame(source, p);
    out[k] = linear_frame(source, p);
    out[k + 1] = static_cast<int16_t>(out[k] / 2);
}

} // namespace

void sample_pre_resample(PatchSample& sample) {
    const int note = sample.fixed_note;
    control.message(Info, 2, " * pre-resampling for note %d (%s%d)", note, NOTE_NAMES[note % 12],
                    (note & 127) / 12);
    const auto cannot = [note] {
        control.message(Info, 3, " *** Can't pre-resampling for note %d", note);
    };
    // Without a frame, a rate or a root pitch there is nothing to convert from.
    if (sample.length < 4096 || sample.rate_hz <= 0 || sample.key_root <= 0) return cannot();

    // Fixed notes are 0..127; the mask keeps any other value inside the table.
    const double ratio = (static_cast<double>(NOTE_FREQUENCY[note & 127]) * sample.rate_hz) /
                         (static_cast<double>(sample.key_root) * output_driver.rate);
    const double inverse = 1.0 / ratio;
    const double new_length = sample.length * inverse;
    if (new_length >= 2147483647.0) return cannot();
    const auto length = static_cast<int32_t>(new_length);
    const int32_t frames = length >> 12;
    // The source step divides by frames - 1, and the last two frames are the
    // linear one and its half: fewer than two new frames cannot be made.
    if (frames < 2) return cannot();

    SampleFrames converted(frames);
    resample_frames(sample.pcm.data(), frames, (sample.length - 4096) / (frames - 1),
                    converted.data());
    sample.length = length;
    sample.loop_from = static_cast<int32_t>(sample.loop_from * inverse);
    sample.loop_to = static_cast<int32_t>(sample.loop_to * inverse);
    sample.pcm = std::move(converted);
    sample.rate_hz = 0;
}

} // namespace korv
