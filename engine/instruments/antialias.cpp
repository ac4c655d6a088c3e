#include "instruments/antialias.h"

#include "core/control.h"
#include "core/search_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korv {
namespace {

constexpr int HALF_TAPS = ANTIALIAS_TAPS / 2;
constexpr int I0_MAX_TERMS = 26;

// The Kaiser window over the half filter, i = 0..9 at x = i + 0.5.
std::array<double, HALF_TAPS> kaiser_window() {
    const double beta = std::exp(0.4 * std::log(11.1225968)) + 1.5014944;
    constexpr double span_squared = (2 * HALF_TAPS - 1) * (2 * HALF_TAPS - 1);
    const double i0_beta = bessel_i0(beta);
    std::array<double, HALF_TAPS> window{};
    for (int i = 0; i < HALF_TAPS; ++i) {
        const double x = i + 0.5;
        window[i] = bessel_i0(beta * std::sqrt(1.0 - 4.0 * x * x / span_squared)) / i0_beta;
    }
    return window;
}

constexpr int32_t FILTER_BLOCK = 512;

int16_t saturate(double sum, int32_t& clipped) {
    if (sum >= -32768.0 && sum <= 32767.0) return static_cast<int16_t>(sum);
    ++clipped;
    return sum > 0 ? 32767 : -32768;
}

// One block of outputs from `input`, the zero-padded copy at the frame ten
// before the block's first output; the first `count` are stored. Each output
// sums its 20 products in tap order: taking the taps in the outer loop keeps
// that order while the fixed-length inner loop runs over independent
// outputs, which the compiler vectorises.
void filter_block(const std::array<double, ANTIALIAS_TAPS>& taps, const int16_t* input,
                  int32_t count, int16_t* output, int32_t& clipped) {
    double sums[FILTER_BLOCK] = {};
    for (int k = 0; k < ANTIALIAS_TAPS; ++k) {
        for (int32_t i = 0; i < FILTER_BLOCK; ++i)
            sums[i] += taps[k] * input[i + k];
    }
    for (int32_t i = 0; i < count; ++i)
        output[i] = saturate(sums[i], clipped);
}

} // namespace

double bessel_i0(double x) {
    const double y = static_cast<float>(x) * 0.5f;
    double sum = 1.0;
    double u = 1.0;
    for (int k = 1; k <= I0_MAX_TERMS; ++k) {
        u = u * y / k;
        sum = sum + u * u;
        if (sum * 1e-8 - u * u > 0) break;
    }
    return sum;
}

std::array<double, ANTIALIAS_TAPS> antialias_filter(double cutoff) {
    const std::array<double, HALF_TAPS> window = kaiser_window();
    std::array<double, ANTIALIAS_TAPS> taps{};
    for (int i = 0; i < HALF_TAPS; ++i) {
        const double x = (i + 0.5) * std::numbers::pi;
        const double g = window[i] * (std::sin(cutoff * x) / x);
        taps[HALF_TAPS - 1 - i] = g;
        taps[HALF_TAPS + i] = g;
    }
    return taps;
}

void sample_antialias(PatchSample& sample, int32_t output_rate) {
    control.message(Info, 2, "Antialiasing: Fsample=%iKHz", sample.rate_hz / 1000);
    if (output_rate >= sample.rate_hz) return;
    const double cutoff = static_cast<double>(output_rate) / sample.rate_hz;
    control.message(Info, 2, "Antialiasing: cutoff=%f%%", cutoff * 100.0);
    const std::array<double, ANTIALIAS_TAPS> taps = antialias_filter(cutoff);

    // A copy with HALF_TAPS silent frames before the data and silence after
    // it up to whole blocks, so that every block reads inside the copy and
    // frames beyond either end count as 0.
    const int32_t frames = sample.pcm.size();
    const std::size_t blocks = (static_cast<std::size_t>(frames) + FILTER_BLOCK - 1) / FILTER_BLOCK;
    const std::size_t padded_size = blocks * FILTER_BLOCK + ANTIALIAS_TAPS - 1;
    const CheckedPtr<int16_t[]> padded = checked_array<int16_t>(padded_size);
    std::fill_n(padded.get(), padded_size, int16_t{0});
    std::copy_n(sample.pcm.data(), frames, padded.get() + HALF_TAPS);

    // Counted in 32 bits: a long loud sample clips more than 65535 frames.
    int32_t clipped = 0;
    for (int32_t start = 0; start < frames; start += FILTER_BLOCK) {
        filter_block(taps, padded.get() + start, std::min(FILTER_BLOCK, frames - start),
                     sample.pcm.data() + start, clipped);
    }
    if (clipped != 0) control.message(Error, 0, "Saturation %2.3f %%.", clipped * 100.0 / frames);
}

} // namespace korv
