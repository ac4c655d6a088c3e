// The engine's constant lookup tables, computed once at load.
#pragma once

#include <array>
#include <cstdint>

namespace korv {

// Pitch of each MIDI note in milli-hertz, to the nearest integer.
extern const std::array<int32_t, 128> NOTE_FREQUENCY;
// Gain of each envelope level step: 2^(6 i / 127 - 6).
extern const std::array<double, 128> VOLUME_CURVE;
// Frequency ratio of i / 256 semitone.
extern const std::array<double, 256> BEND_RATIO_FINE;
// Frequency ratio of i semitones.
extern const std::array<double, 128> BEND_RATIO_COARSE;

// Frequency ratio of a pitch bend (0..16383, centre 8192) over `bend_range`
// semitones, as a factor >= 1; whether it raises or lowers is the caller's.
double bend_ratio(int32_t bend, int32_t bend_range);

} // namespace korv
