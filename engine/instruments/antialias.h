// Low-pass filtering of samples recorded above the output rate, once at load,
// so that playing them at the lower rate folds less of their high content
// back into the audible band.
#pragma once

#include "core/records.h"

#include <array>
#include <cstdint>

namespace korv {

constexpr int ANTIALIAS_TAPS = 20;

// Modified Bessel function of order 0 of `x`, taken at single precision, as
// the filter design uses it.
double bessel_i0(double x);

// The symmetric 20-tap Kaiser-windowed sinc low-pass with its cutoff at
// `cutoff` (output rate / sample rate, below 1) of the sample's band.
std::array<double, ANTIALIAS_TAPS> antialias_filter(double cutoff);

// Filters the sample's data in place when its rate is above `output_rate`;
// frames beyond either end count as silence. Clipped frames are reported.
void sample_antialias(PatchSample& sample, int32_t output_rate);

} // namespace korv
