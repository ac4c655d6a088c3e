// Measures recorded sound: levels over short windows, the runs of windows
// that hold sound, and the pitch of a steady tone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

// One channel of a recording, as values -1..1.
struct Channel {
    int rate = 0;
    std::vector<double> values;
};

// The first channel of interleaved 16-bit samples.
Channel first_channel(const std::vector<int16_t>& samples, int channels, int rate);

// Root mean square of values [from, to).
double level(const Channel& channel, std::size_t from, std::size_t to);

// A stretch of sound, in values [from, to).
struct Span {
    std::size_t from = 0;
    std::size_t to = 0;
    double seconds(int rate) const { return static_cast<double>(to - from) / rate; }
};

// Runs of windows of `window` values whose level is above `threshold`;
// runs closer than one window are joined.
std::vector<Span> sounding_spans(const Channel& channel, std::size_t window, double threshold);

// Frequency of a steady tone in values [from, to): the median of the
// frequencies its rising zero crossings give over windows of 0.1 s, so that
// a short dropout in the recording does not move it.
double pitch(const Channel& channel, std::size_t from, std::size_t to);

} // namespace test
