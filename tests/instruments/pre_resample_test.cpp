/*
 * Runs korv::sample_pre_resample on samples built in memory and compares the new frames, length,
 * loop points and rate with expected values. Each test roots its samples at middle C, gives them a
 * fixed note and converts them in place for a chosen output rate. That rate is global, so
 * `convert` sets it before each call and the fixture puts 22050 back afterwards. A rate_hz of 0
 * marks a converted sample.
 */
#include "instruments/pre_resample.h"

#include "core/control.h"
#include "core/settings.h"
#include "core/tables.h"
#include "message_log.h"
#include "sample_frames.h"

#include <gtest/gtest.h>

namespace {

using namespace test;

constexpr int MIDDLE_C = 60;

class PreResampleTest : public ::testing::Test {
protected:
    ~PreResampleTest() override { korv::set_output_rate(22050); }

    // A sample recorded at middle C, to sound at `note`.
    static korv::PatchSample drum(const std::vector<int>& frames, int note,
                                  int32_t rate_hz = 44100) {
        korv::PatchSample sample = sample_of(frames, rate_hz);
        sample.key_root = korv::NOTE_FREQUENCY[MIDDLE_C];
        sample.fixed_note = static_cast<uint8_t>(note);
        return sample;
    }

    // Converts `sample` with output at `output_rate`.
    static void convert(korv::PatchSample& sample, int32_t output_rate) {
        korv::set_output_rate(output_rate);
        korv::sample_pre_resample(sample);
    }

    MessageLog log;
};

const std::vector<int> SOURCE = {0, 1000, 3000, 2000, -1000, -4000, 500, 7000, 100};

// Expected frames worked out from the interpolation rules: the source step
// is (length - 4096) / (frames - 1); frame 0 is copied, then cubic frames,
// one linear frame and half of it.
TEST_F(PreResampleTest, CubicFramesThenLinearThenHalf) {
    // Two semitones up at half the rate: 16421 / 4096 new frames, step 10922.
    korv::PatchSample sample = drum(SOURCE, 62);
    sample.loop_from = 4 << 12;
    sample.loop_to = 6 << 12;
    convert(sample, 22050);
    // The step puts frame 1 at 2.67, on the cubic, and frame 2 at 5.33, on the line from -4000 to
    // 500, giving -2502. The last frame is half of that.
    EXPECT_EQ(frames_of(sample), (std::vector<int>{0, 2605, -2502, -1251}));
    EXPECT_EQ(sample.length, 16421);
    // Loop points scale with the length: 16384 * 16421 / 36864 = 7298.
    EXPECT_EQ(sample.loop_from, 7298);
    EXPECT_EQ(sample.loop_to, 10947);
    EXPECT_EQ(sample.rate_hz, 0);
}

// The curve overshoots between equal peaks, and without the limit such values would wrap in 16
// bits.
TEST_F(PreResampleTest, CubicFramesAreLimitedToSixteenBits) {
    korv::PatchSample sample =
        drum({32767, 32767, -32768, -32768, 32767, 32767, -32768, -32768, 0, 0}, MIDDLE_C, 22050);
    convert(sample, 44100);
    EXPECT_EQ(frames_of(sample),
              (std::vector<int>{32767,  32767,  32767,  5604,  -26669, -32768, -32768,
                                -12966, 19994,  32767,  32767, 20058,  -12899, -32768,
                                -32768, -29748, -13615, 522,   0,      0}));
}

TEST_F(PreResampleTest, TwoAndThreeFrames) {
    korv::PatchSample two = drum(SOURCE, 62);
    // 8210 >> 12 leaves two frames, the linear one and its half. The step of 36864 - 4096 = 32768
    // lands on source frame 8, which is 100.
    convert(two, 11025);
    EXPECT_EQ(frames_of(two), (std::vector<int>{100, 50}));
    EXPECT_EQ(two.length, 8210);

    korv::PatchSample three = drum({1000, -3001, 5000}, MIDDLE_C);
    convert(three, 44100);
    // Halving goes toward zero: -3001 gives -1500, where a right shift would give -1501.
    EXPECT_EQ(frames_of(three), (std::vector<int>{1000, -3001, -1500}));
}

TEST_F(PreResampleTest, HalvesAtHalfTheRate) {
    korv::PatchSample sample = drum(std::vector<int>(1000, 100), MIDDLE_C);
    convert(sample, 22050);
    EXPECT_EQ(sample.pcm.size(), 500);
    EXPECT_EQ(sample.length, 500 << 12);
    EXPECT_EQ(sample.rate_hz, 0);
    EXPECT_TRUE(log.contains(" * pre-resampling for note 60 (C5)"));
}

TEST_F(PreResampleTest, UnconvertibleSamplesKeepTheirRate) {
    struct Case {
        korv::PatchSample sample;
        int note;
        int32_t output_rate;
    };
    // The first case comes to 2 / 2 / 2 = half a frame. The second doubles 300000 frames to
    // 600000, above the 524287 that fit in 32 bits with 12 fraction bits.
    Case cases[] = {
        // Fewer than two new frames.
        {drum({5, 6}, 72), 72, 22050},
        // Longer than the position format holds.
        {drum(std::vector<int>(300000, 1), 48), 48, 44100},
        // Nothing to convert from.
        {drum({}, MIDDLE_C), MIDDLE_C, 22050},
        {drum({1, 2, 3}, MIDDLE_C, 0), MIDDLE_C, 22050},
    };
    for (Case& c : cases) {
        log.clear();
        const std::vector<int> before = frames_of(c.sample);
        const int32_t length = c.sample.length;
        const int32_t rate = c.sample.rate_hz;
        convert(c.sample, c.output_rate);
        EXPECT_EQ(frames_of(c.sample), before);
        EXPECT_EQ(c.sample.length, length);
        EXPECT_EQ(c.sample.rate_hz, rate);
        EXPECT_TRUE(log.contains(" *** Can't pre-resampling for note " + std::to_string(c.note)));
    }
}

// The octave is note / 12 and the name follows note % 12, so 127 is G10. At note 127 less than one
// new frame remains, so the message does not depend on the conversion succeeding.
TEST_F(PreResampleTest, NoteNamesInTheMessage) {
    for (const auto& [note, text] : {std::pair{61, "note 61 (C#5)"}, std::pair{23, "note 23 (B1)"},
                                     std::pair{127, "note 127 (G10)"}}) {
        korv::PatchSample sample = drum(SOURCE, note);
        convert(sample, 22050);
        EXPECT_TRUE(log.contains(std::string(" * pre-resampling for ") + text)) << text;
    }
}

} // namespace
