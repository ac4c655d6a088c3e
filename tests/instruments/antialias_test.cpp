/*
 * Checks the low-pass filter in three layers: the Bessel series, the filter taps, and the
 * filtering of whole samples with its log messages. The impulse test computes its expected output
 * from the taps of antialias_filter itself, so it proves how they are applied, while their values
 * are checked on their own.
 */
#include "instruments/antialias.h"

#include "core/control.h"
#include "message_log.h"
#include "sample_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace test;

TEST(BesselI0, SinglePrecisionArgumentAndBoundedSeries) {
    // The argument is rounded to single precision: 3 + 1.1e-7 is 3.0f.
    EXPECT_EQ(korv::bessel_i0(3.00000011), korv::bessel_i0(3.0));
    for (const double x : {0.0, 0.5, 3.0, 4.12258768081665, 10.0})
        EXPECT_NEAR(korv::bessel_i0(x), std::cyl_bessel_i(0.0, x), std::cyl_bessel_i(0.0, x) * 1e-8)
            << x;
    // The series stops after 26 terms, far short for large arguments.
    EXPECT_LT(korv::bessel_i0(60.0), 0.9 * std::cyl_bessel_i(0.0, 60.0));
}

TEST(AntialiasFilter, SymmetricLowPassOfUnitGain) {
    for (const double cutoff : {0.25, 0.5, 0.9}) {
        const auto taps = korv::antialias_filter(cutoff);
        // Twenty taps mirror about the gap between 9 and 10: i = 0 pairs those two, i = 9 pairs 0
        // with 19.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(taps[9 - i], taps[10 + i]) << cutoff;
        double gain = 0.0;
        // The sum of the taps is the gain for a constant signal.
        for (const double tap : taps)
            gain += tap;
        EXPECT_NEAR(gain, 1.0, 0.005) << cutoff;
        // The centre taps carry the cutoff: sin(cutoff * pi / 2) / (pi / 2), windowed by almost 1.
        EXPECT_NEAR(taps[10], std::sin(cutoff * M_PI / 2) / (M_PI / 2), 0.01) << cutoff;
    }
}

TEST(SampleAntialias, ImpulseSpreadsOverTwentyFrames) {
    constexpr int AT = 30;
    std::vector<int> frames(60, 0);
    frames[AT] = 16384;
    // A second impulse at the very start covers the edge, where part of the filter reaches outside
    // the sample.
    frames[0] = 16384;
    korv::PatchSample sample = sample_of(frames, 44100);
    korv::sample_antialias(sample, 22050);

    // 22050 Hz output over a 44100 Hz sample gives the cutoff 0.5.
    const auto taps = korv::antialias_filter(0.5);
    const std::vector<int> out = frames_of(sample);
    for (int i = 0; i < 60; ++i) {
        // Output i sums taps k over input i - 10 + k.
        double expected = 0.0;
        // The tap index must lie in 0 to 19, so this impulse reaches outputs 21 (tap 19) to 40
        // (tap 0).
        if (i >= AT - 9 && i <= AT + 10) expected += taps[AT - i + 10] * 16384;
        // The first impulse reaches outputs 0 (tap 10) to 10 (tap 0), clear of the other's range.
        if (i <= 10) expected += taps[10 - i] * 16384;
        // Exact equality: the cast truncates towards zero, and the filter has to round the same
        // way.
        EXPECT_EQ(out[i], static_cast<int>(expected)) << i;
    }
    // Frames 20 and 41 lie one step outside the second impulse's reach.
    EXPECT_EQ(out[AT - 10], 0);
    EXPECT_EQ(out[AT + 11], 0);
}

TEST(SampleAntialias, OnlySamplesAboveTheOutputRate) {
    MessageLog log;
    korv::PatchSample sample = sample_of({0, 30000, -30000, 0}, 22050);
    korv::sample_antialias(sample, 22050);
    EXPECT_EQ(frames_of(sample), (std::vector<int>{0, 30000, -30000, 0}));
    // The rate is logged even when the sample is left alone.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].text, "Antialiasing: Fsample=22KHz");
    EXPECT_EQ(log.messages()[0].level, 2);

    log.clear();
    korv::PatchSample high = sample_of({0, 30000, -30000, 0}, 44100);
    korv::sample_antialias(high, 22050);
    EXPECT_TRUE(log.contains("Antialiasing: Fsample=44KHz"));
    EXPECT_TRUE(log.contains("Antialiasing: cutoff=50.000000%"));
    EXPECT_NE(frames_of(high), (std::vector<int>{0, 30000, -30000, 0}));
}

TEST(SampleAntialias, ClippedFramesAreCountedAndReported) {
    std::vector<int> square;
    for (int period = 0; period < 10; ++period) {
        // Full-scale steps make the filter overshoot the 16-bit range. Ten periods of 100 frames
        // make the 1000 that the percentage divides by.
        square.insert(square.end(), 50, 32767);
        square.insert(square.end(), 50, -32768);
    }
    MessageLog log;
    korv::PatchSample sample = sample_of(square, 48000);
    korv::sample_antialias(sample, 22050);

    int clipped = 0;
    for (const int frame : frames_of(sample))
        clipped += frame == 32767 || frame == -32768;
    ASSERT_GT(clipped, 0);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Saturation %2.3f %%.", clipped * 100.0 / 1000);
    const auto messages = log.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, expected);
    EXPECT_EQ(messages.back().kind, korv::Error);
    EXPECT_EQ(messages.back().level, 0);
}

// The filter's gain just above 1 clips a full-scale constant almost
// everywhere: far more than 65535 frames, all of them counted.
TEST(SampleAntialias, LongClippingIsCountedWhole) {
    MessageLog log;
    korv::PatchSample sample = sample_of(std::vector<int>(100000, 32767), 44100);
    korv::sample_antialias(sample, 22050);
    const auto messages = log.messages();
    ASSERT_FALSE(messages.empty());
    double percent = 0.0;
    ASSERT_EQ(std::sscanf(messages.back().text.c_str(), "Saturation %lf %%.", &percent), 1);
    // A count kept in 16 bits could not exceed 65535 of 100000 frames, about 65.5 percent.
    EXPECT_GT(percent, 99.9);
}

} // namespace
