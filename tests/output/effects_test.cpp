/*
 * Checks the last steps from mix to device samples: wide fixed-point values are shifted, limited
 * and stored as 16-bit or centred 8-bit samples, and surround and reverb then change blocks of
 * samples in place. The conversion tests compare with literal results and with a plain loop. The
 * effect tests call a setup function first, which fixes channels and strength, and then apply
 * functions that take the block length in bytes. That setup lives outside the fixture and lasts
 * from call to call, so the effects are switched off after each effect test.
 */
#include "output/conversion.h"
#include "output/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using korv::MixValue;

TEST(SampleConversion, ShiftsAndLimitsTheMixTo16Bits) {
    // One 16-bit step is 8192 mix units, a shift by 13 bits. So 8191 gives 0 and 8192 gives 1,
    // while -1 stays -1 because the shift rounds down. 1 << 28 is 32768 steps, one too many, and
    // is limited to 32767. 1 << 40 would turn into 0 if it were cut to 32 bits before the
    // limiting.
    const std::vector<MixValue> mix = {MixValue{32767} * 8192, 1 << 28, -(1 << 28), 8191, 8192, -1,
                                       MixValue{1} << 40};
    std::vector<int16_t> out(mix.size());
    korv::convert_to_16bit(mix.data(), static_cast<int32_t>(mix.size()), out.data());
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, 0, 1, -1, 32767}));
}

// The vector form (where the processor has one) against the plain loop, on
// values near the limits and far beyond them, in runs of every length.
TEST(SampleConversion, EveryFormConvertsAsThePlainLoop) {
    std::mt19937_64 random(15);
    const MixValue edges[] = {(MixValue{-32768} << 13) - 1,
                              MixValue{-32768} << 13,
                              (MixValue{32767} << 13) + 8191,
                              MixValue{32768} << 13,
                              INT64_MIN,
                              INT64_MAX,
                              0,
                              -1,
                              8191,
                              -8193};
    for (int32_t count = 0; count < 70; ++count) {
        std::vector<MixValue> mix(static_cast<std::size_t>(count));
        // Shifting by 20 to 59 bits spreads the random values from far beyond the 16-bit limits
        // down to a few units around zero.
        for (std::size_t i = 0; i < mix.size(); ++i)
            mix[i] = i % 3 == 0 ? edges[random() % std::size(edges)]
                                : static_cast<MixValue>(random()) >> (random() % 40 + 20);
        // The extra element, preset to 5, exposes a conversion that writes past the end.
        std::vector<int16_t> expected(mix.size() + 1, 5), got(mix.size() + 1, 5);
        korv::convert_to_16bit_reference(mix.data(), count, expected.data());
        korv::convert_to_16bit(mix.data(), count, got.data());
        ASSERT_EQ(got, expected) << count << " values";
    }
}

TEST(SampleConversion, ShiftsLimitsAndCentresTheMixIn8Bits) {
    // One 8-bit step is 1 << 21 units and silence is 128. 1 << 28 is 128 steps, limited to 127 and
    // stored as 255; -(1 << 28) is -128 steps and gives 0.
    const std::vector<MixValue> mix = {0, 127 << 21, -(1 << 28), 1 << 28, -(1 << 21)};
    std::vector<uint8_t> out(mix.size());
    korv::convert_to_8bit(mix.data(), static_cast<int32_t>(mix.size()), out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{128, 255, 0, 255, 127}));
}

class EffectsTest : public ::testing::Test {
protected:
    void TearDown() override { korv::effects_off(); }

    static std::vector<int16_t> reverb_16(std::vector<int16_t> block) {
        korv::reverb_apply_16(block.data(), static_cast<int32_t>(block.size() * 2));
        return block;
    }
};

struct SurroundCase {
    int32_t percent;
    int left, right;
    int new_left, new_right;
};

TEST_F(EffectsTest, SurroundWidensStereoFramesWithLimiting) {
    // Expected values are left + (left - right) * percent / 100, and the same amount taken from
    // right. For 1000, -1000 at 50 percent that is 2000 * 50 / 100 = 1000 each way; equal channels
    // have no difference to widen.
    const SurroundCase cases[] = {
        {50, 1000, -1000, 2000, -2000},      {50, 700, 700, 700, 700},
        {100, 30000, -30000, 32767, -32768}, {-50, 1000, -1000, 0, 0},
        {0, 1000, -1000, 1000, -1000},
    };
    for (const auto& c : cases) {
        korv::surround_setup(2, c.percent);
        int16_t frame[2] = {static_cast<int16_t>(c.left), static_cast<int16_t>(c.right)};
        korv::surround_apply_16(frame, 4);
        EXPECT_EQ(frame[0], c.new_left)
            << "percent " << c.percent << " on " << c.left << "," << c.right;
        EXPECT_EQ(frame[1], c.new_right)
            << "percent " << c.percent << " on " << c.left << "," << c.right;
    }
}

TEST_F(EffectsTest, SurroundOn8BitFramesStaysWithinTheByteRange) {
    korv::surround_setup(2, 50);
    // Differences count the same in bytes: 200 - 100 at 50 percent moves each side by 50. The
    // second frame would reach 370 and -110 without the limits.
    uint8_t frames[4] = {200, 100, 250, 10};
    korv::surround_apply_8(frames, 4);
    EXPECT_EQ(std::vector<uint8_t>(frames, frames + 4), (std::vector<uint8_t>{250, 50, 255, 0}));
}

TEST_F(EffectsTest, SurroundLeavesMonoAndPartFramesAlone) {
    korv::surround_setup(1, 50);
    int16_t mono[2] = {1000, -1000};
    korv::surround_apply_16(mono, 4);
    EXPECT_EQ(mono[0], 1000);
    korv::surround_setup(2, 50);
    // Surround is now on for stereo, but 3 bytes do not make up a 4-byte frame.
    korv::surround_apply_16(mono, 3);
    EXPECT_EQ(mono[0], 1000);
    korv::effects_off();
    korv::surround_apply_16(mono, 4);
    EXPECT_EQ(mono[0], 1000);
}

TEST_F(EffectsTest, ReverbAtTheDefaultsEchoesAfterTheDelayLineAcrossBlocks) {
    korv::reverb_setup_16(2, 22050, 150, 40); // d = 3307 frames, line of 6615
    std::vector<int16_t> first(4096, 1000), second(4096, 1000);
    first = reverb_16(first);
    second = reverb_16(second);
    std::vector<int16_t> out = first;
    out.insert(out.end(), second.begin(), second.end());
    // An echo lands 2 * d - 1 = 6613 samples after its source, which is in the second block, so
    // the delay line has to survive between the calls. There 1000 gains 40 percent of 1000.
    EXPECT_EQ(std::count(out.begin(), out.begin() + 6613, 1000), 6613);
    EXPECT_EQ(out[6613], 1400);
    EXPECT_EQ(out[6614], 1400);
}

TEST_F(EffectsTest, MonoReverbEchoesDFramesLaterAndRepeats) {
    struct Case {
        int32_t percent;
        int16_t echo, second_echo;
    };
    for (const Case c : {Case{40, 400, 160}, Case{250, 1000, 1000}}) {
        korv::reverb_setup_16(1, 1000, 3, c.percent); // d = 3
        // The echo feeds the line again: 40 percent of 1000 is 400, and 40 percent of that is 160.
        // A strength of 250 acts as 100, or the echoes would grow.
        const auto out = reverb_16({1000, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(out, (std::vector<int16_t>{1000, 0, 0, c.echo, 0, 0, c.second_echo}))
            << "percent " << c.percent;
    }
    korv::reverb_setup_16(1, 1000, 1, 100);
    EXPECT_EQ(reverb_16({30000, 30000}), (std::vector<int16_t>{30000, 32767})) << "limited";
}

TEST_F(EffectsTest, StereoReverbCrossesBetweenTheChannels) {
    korv::reverb_setup_16(2, 1000, 3, 50); // d = 3
    std::vector<int16_t> left_impulse(8, 0);
    left_impulse[0] = 1000;
    auto out = reverb_16(left_impulse);
    // A left sample returns on the right and a right one on the left, both 2 * d - 1 = 5 samples
    // later. The next echo would be at sample 10, past this block, so six zeros remain.
    EXPECT_EQ(out[5], 500) << "right sample of frame d - 1";
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 6);

    korv::reverb_setup_16(2, 1000, 3, 50);
    std::vector<int16_t> right_impulse(8, 0);
    right_impulse[1] = 1000;
    out = reverb_16(right_impulse);
    EXPECT_EQ(out[6], 500) << "left sample of frame d";
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 6);
}

TEST_F(EffectsTest, ReverbStaysOffWithoutADelayLine) {
    const std::vector<int16_t> block = {1000, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        int32_t channels, rate, delay, percent;
    };
    // The last case has valid numbers, but 5 ms at 100 Hz is half a frame, which rounds down to no
    // delay.
    for (const Case c : {Case{0, 1000, 3, 40}, Case{1, 0, 3, 40}, Case{1, 1000, 0, 40},
                         Case{1, 1000, 3, 0}, Case{1, 1000, -5, 40}, Case{1, 100, 5, 40}}) {
        korv::reverb_setup_16(c.channels, c.rate, c.delay, c.percent);
        EXPECT_EQ(reverb_16(block), block)
            << c.channels << " " << c.rate << " " << c.delay << " " << c.percent;
    }
    korv::reverb_setup_16(1, 1000, 3, 40);
    korv::effects_off();
    EXPECT_EQ(reverb_16(block), block);
}

TEST_F(EffectsTest, EightBitReverbFeedsBackHalfAsStrongly) {
    korv::reverb_setup_8(1, 1000, 2, 40); // d = 2
    // The samples are +100 and -100 around 128. At 40 percent the 8-bit echo is 20, not 40, and
    // the echo of that echo is 4, hence 132.
    uint8_t block[6] = {228, 28, 128, 128, 128, 128};
    korv::reverb_apply_8(block, 6);
    EXPECT_EQ(block[2], 148);
    EXPECT_EQ(block[3], 108);
    EXPECT_EQ(block[4], 132);
}

} // namespace
