// Measures recorded sound: levels over short windows, the runs of windows
// that hold sound, and the pitch of a steady tone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// A recording of sound, a pause and sound again, split at its longest
// silence. Any other silence is a dropout: on a loaded machine the sound
// server may run dry for a moment, which delays the sound but loses none.
struct PausedSound {
    std::vector<Span> sound; // the runs of sound, in order
    Span before, pause, after;
    double sound_seconds = 0.0;   // the runs' length together
    double longest_dropout = 0.0; // seconds
};
// None when the recording holds fewer than two runs of sound.
std::optional<PausedSound> split_at_pause(const Channel& channel, std::size_t window,
                                          double threshold);
// Fails the test when a silence besides the pause lasts 0.25 s or more, a
// gap no loaded machine explains; prints the dropouts there were.
void expect_dropouts_only(const PausedSound& heard);

// Frequency of a steady tone in values [from, to): the median of the
// frequencies its rising zero crossings give over windows of 0.1 s, so that
// a short dropout in the recording does not move it.
double pitch(const Channel& channel, std::size_t from, std::size_t to);

} // namespace test
