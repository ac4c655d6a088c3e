/*
 * Turns 16-bit samples into one channel of doubles and measures it. sounding_spans() cuts the
 * channel into windows and joins the loud ones into runs, split_at_pause() takes the longest
 * silence between runs as the pause and books the others as dropouts, and expect_dropouts_only()
 * judges the result. pitch() works on its own, on a range that the caller has chosen to hold a
 * steady tone.
 */
#include "sound_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace test {

Channel first_channel(const std::vector<int16_t>& samples, int channels, int rate) {
    Channel channel{rate, {}};
    // `channels` is the stride, so it must be at least 1.
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(channels))
        channel.values.push_back(samples[i] / 32768.0);
    return channel;
}

double level(const Channel& channel, std::size_t from, std::size_t to) {
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += channel.values[i] * channel.values[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

std::vector<Span> sounding_spans(const Channel& channel, std::size_t window, double threshold) {
    std::vector<Span> spans;
    // A rest shorter than one window at the end is not measured.
    for (std::size_t at = 0; at + window <= channel.values.size(); at += window) {
        if (level(channel, at, at + window) <= threshold) continue;
        // One quiet window is bridged, two are not: with windows of 441, a run ending at 441 takes
        // in a loud window at 882, but one at 1323 starts a new run.
        if (!spans.empty() && spans.back().to + window >= at)
            spans.back().to = at + window;
        else
            spans.push_back({at, at + window});
    }
    return spans;
}

std::optional<PausedSound> split_at_pause(const Channel& channel, std::size_t window,
                                          double threshold) {
    PausedSound heard;
    heard.sound = sounding_spans(channel, window, threshold);
    const std::vector<Span>& sound = heard.sound;
    if (sound.size() < 2) return std::nullopt;
    const auto silence_before = [&](std::size_t i) { return sound[i].from - sound[i - 1].to; };
    std::size_t resumed = 1; // the run after the longest silence
    // Of equally long silences the first is kept, since only a longer one replaces it.
    for (std::size_t i = 2; i < sound.size(); ++i)
        if (silence_before(i) > silence_before(resumed)) resumed = i;
    heard.before = {sound.front().from, sound[resumed - 1].to};
    heard.pause = {sound[resumed - 1].to, sound[resumed].from};
    heard.after = {sound[resumed].from, sound.back().to};
    for (std::size_t i = 0; i < sound.size(); ++i) {
        heard.sound_seconds += sound[i].seconds(channel.rate);
        if (i > 0 && i != resumed)
            heard.longest_dropout = std::max(heard.longest_dropout,
                                             static_cast<double>(silence_before(i)) / channel.rate);
    }
    return heard;
}

void expect_dropouts_only(const PausedSound& heard) {
    EXPECT_LT(heard.longest_dropout, 0.25) << "a silence besides the pause";
    if (heard.sound.size() > 2)
        std::printf("%zu dropouts in the recording, the longest %.3f s\n", heard.sound.size() - 2,
                    heard.longest_dropout);
}

namespace {

double crossing_frequency(const Channel& channel, std::size_t from, std::size_t to) {
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (channel.values[i - 1] < 0.0 && channel.values[i] >= 0.0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    // n crossings enclose n - 1 periods. For 440 Hz at 44100, 44 crossings lie about 4310 values
    // apart, and 43 * 44100 / 4310 gives 440.
    return static_cast<double>(crossings - 1) * channel.rate / static_cast<double>(last - first);
}

} // namespace

double pitch(const Channel& channel, std::size_t from, std::size_t to) {
    const auto window = static_cast<std::size_t>(channel.rate / 10);
    std::vector<double> estimates;
    for (std::size_t at = from; at + window <= to; at += window)
        estimates.push_back(crossing_frequency(channel, at, at + window));
    if (estimates.empty()) return 0.0;
    // With an even number of estimates this picks the upper of the two middle ones.
    const auto middle = estimates.size() / 2;
    std::nth_element(estimates.begin(), estimates.begin() + static_cast<std::ptrdiff_t>(middle),
                     estimates.end());
    return estimates[middle];
}

} // namespace test
