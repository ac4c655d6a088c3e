#include "synth_test_support.h"

#include "core/output_driver.h"
#include "core/settings.h"
#include "synth/envelope.h"
#include "synth/mix.h"
#include "synth/play_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace korv;
using namespace test;

namespace {

constexpr MixValue UNTOUCHED = 0x5a5a5a5a5a;

class MixTest : public SynthTest {
protected:
    void SetUp() override {
        SynthTest::SetUp();
        mix_buffer.fill(UNTOUCHED);
        set_loop(steady, 8, 40);
    }
    // A voice playing the steady sample at one frame per sample, its levels
    // and pan mode set by hand, needing no control updates.
    VoiceState& steady_voice(int number, int32_t pan_mode, int32_t left, int32_t right = 0) {
        VoiceState& voice = start_voice(number, steady);
        voice.pan_mode = pan_mode;
        voice.level_left = left;
        voice.level_right = right;
        return voice;
    }
    // The mixed left and right values of a frame.
    static std::pair<MixValue, MixValue> frame(int32_t index) {
        const auto at = 2 * static_cast<std::size_t>(index);
        return {mix_buffer[at], mix_buffer[at + 1]};
    }
    PatchSample steady = sample_of(std::vector<int16_t>(64, 1000));
};

using Frame = std::pair<MixValue, MixValue>;

} // namespace

TEST_F(MixTest, EachPanModeHasItsTargets) {
    struct Case {
        int32_t pan_mode;
        Frame frame;
    };
    const Case cases[] = {{Spread, {3000, 5000}},
                          {Centre, {3000, 3000}},
                          {LeftOnly, {3000, 0}},
                          {RightOnly, {0, 3000}}}; // single-sided voices use the left level
    for (const Case& c : cases) {
        voices.fill(VoiceState{});
        steady_voice(0, c.pan_mode, 3, 5);
        render_block(4);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(frame(i), c.frame) << "pan mode " << c.pan_mode;
        EXPECT_EQ(mix_buffer[8], UNTOUCHED);
    }
}

TEST_F(MixTest, MonoOutputUsesOneLevelWhateverThePan) {
    output_driver.encoding |= OUT_MONO;
    steady_voice(0, LeftOnly, 3, 5);
    steady_voice(1, Spread, 2, 5);
    render_block(4);
    EXPECT_EQ(std::vector<MixValue>(mix_buffer.begin(), mix_buffer.begin() + 5),
              (std::vector<MixValue>{5000, 5000, 5000, 5000, UNTOUCHED}));
}

TEST_F(MixTest, BlockMixesTheVoicesInUseAtTheWritePosition) {
    steady_voice(0, Centre, 1);
    steady_voice(2, Centre, 20);
    steady_voice(3, Centre, 300).status = Idle;
    settings.voices = 4;
    steady_voice(4, Centre, 4000); // beyond the voices in use
    play_state.mix_write_pos = mix_buffer.data() + 6;
    play_state.song_clock = 100;
    render_block(2);
    EXPECT_EQ(std::vector<MixValue>(mix_buffer.begin() + 5, mix_buffer.begin() + 11),
              (std::vector<MixValue>{UNTOUCHED, 21000, 21000, 21000, 21000, UNTOUCHED}));
    EXPECT_EQ(play_state.song_clock, 102);

    // Without voices the block is silence.
    voices.fill(VoiceState{});
    render_block(2);
    EXPECT_EQ(mix_buffer[6], 0);
    EXPECT_EQ(play_state.song_clock, 104);
}

TEST_F(MixTest, RequestsBeyondTheBufferAreCutToIt) {
    steady_voice(0, Centre, 1);
    play_state.mix_write_pos = mix_buffer.data() + mix_buffer.size() - 10;
    render_block(BLOCK_FRAMES);
    EXPECT_EQ(play_state.song_clock, 5);
    EXPECT_EQ(mix_buffer.back(), 1000);
}

TEST_F(MixTest, PlainKernelLeavesTheCountdownAlone) {
    steady.mode_bits |= MODE_ENVELOPE;
    VoiceState& voice = steady_voice(0, Centre, 7); // holding: all goals 0
    ASSERT_EQ(voice.env_step, 0);
    voice.ctl_countdown = 17;
    render_block(100);
    EXPECT_EQ(voice.ctl_countdown, 17);
    EXPECT_EQ(frame(99), (Frame{7000, 7000}));
}

TEST_F(MixTest, ControlUpdatesFollowTheVoiceAcrossBlocks) {
    // Samples of 1 show the level; each update raises the envelope by one
    // curve step: levels 64, 66, 68.
    PatchSample ones = sample_of(std::vector<int16_t>(64, 1));
    set_loop(ones, 0, 32);
    ones.mode_bits |= MODE_ENVELOPE;
    ones.env_level[0] = 255 << 22;
    ones.env_step[0] = 1 << 23;
    VoiceState& voice = start_voice(0, ones);
    voice.gain_left = 1.0;
    voice.pan_mode = Centre;
    voice_apply_levels(voice);
    EXPECT_EQ(voice.level_left, 64);

    // A started voice is updated before its first sample; the control
    // period is 44 at 44100 Hz.
    render_block(30);
    EXPECT_EQ(frame(0), (Frame{66, 66}));
    EXPECT_EQ(frame(29), (Frame{66, 66}));
    EXPECT_EQ(voice.ctl_countdown, 14);
    play_state.mix_write_pos += std::ptrdiff_t{2} * 30;
    render_block(30);
    EXPECT_EQ(frame(30 + 13), (Frame{66, 66}));
    EXPECT_EQ(frame(30 + 14), (Frame{68, 68}));
    EXPECT_EQ(frame(30 + 29), (Frame{68, 68}));
    EXPECT_EQ(voice.ctl_countdown, 28);
}

TEST_F(MixTest, VoiceEndingAtAnUpdateDropsTheRestOfItsRun) {
    steady.mode_bits |= MODE_ENVELOPE;
    VoiceState& voice = steady_voice(6, Centre, 7);
    voice.status = Releasing;
    voice.env_stage = 6;
    voice.env_level = 1 << 22;
    voice.env_goal = 0;
    voice.env_step = -(1 << 23);
    voice.ctl_countdown = 5;
    render_block(30);
    EXPECT_EQ(frame(4), (Frame{7000, 7000}));
    EXPECT_EQ(frame(5), (Frame{0, 0}));
    EXPECT_EQ(frame(29), (Frame{0, 0}));
    EXPECT_EQ(voice.status, Idle);
    EXPECT_EQ(reported, std::vector<int>{6});
}

TEST_F(MixTest, CutVoicesFadeOutOverTheirRun) {
    struct Case {
        const char* name;
        int32_t pan_mode;
        int32_t left;
        int32_t right;
        int32_t frames; // data frames; 64 leave the whole 20-sample run
        std::vector<int32_t> lefts;
        std::vector<int32_t> rights;
    };
    std::vector<int32_t> by_400;
    for (int32_t level = 7600; level >= 0; level -= 400)
        by_400.push_back(level);
    const std::vector<int32_t> by_1 = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    std::vector<int32_t> by_1_held = by_1;
    by_1_held.resize(20, 0);
    const Case cases[] = {
        {"slow fall stops below 0", Centre, 10, 0, 64, by_1, by_1},
        {"falls to 0 on the last sample", LeftOnly, 8000, 0, 64, by_400, {}},
        {"spread sides fall apart", Spread, 10, 8000, 64, by_1_held, by_400},
        {"short run at the end of the data",
         RightOnly,
         600,
         0,
         6,
         {},
         {500, 400, 300, 200, 100, 0}},
    };
    for (const Case& c : cases) {
        mix_buffer.fill(UNTOUCHED);
        PatchSample sample =
            sample_of(std::vector<int16_t>(static_cast<std::size_t>(c.frames), 1000));
        VoiceState& voice = start_voice(0, sample);
        voice.pan_mode = c.pan_mode;
        voice.level_left = c.left;
        voice.level_right = c.right;
        voice.status = Fading;
        reported.clear();
        render_block(30);
        for (int32_t i = 0; i < 30; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const MixValue left = at < c.lefts.size() ? 1000 * c.lefts[at] : 0;
            const MixValue right = at < c.rights.size() ? 1000 * c.rights[at] : 0;
            EXPECT_EQ(frame(i), (Frame{left, right})) << c.name << ", sample " << i;
        }
        EXPECT_EQ(voice.status, Idle) << c.name;
        EXPECT_EQ(voice.level_left, c.left) << c.name;
        // Only the end of the data reports; the cut was reported already.
        EXPECT_EQ(reported.size(), c.frames < 20 ? 1u : 0u) << c.name;
    }
}

TEST_F(MixTest, ManyFullScaleVoicesDoNotWrapAround) {
    PatchSample loud = sample_of(std::vector<int16_t>(64, 32767));
    set_loop(loud, 8, 40);
    settings.voices = VOICE_TABLE_SIZE;
    for (int number = 0; number < VOICE_TABLE_SIZE; ++number) {
        VoiceState& voice = start_voice(number, loud);
        voice.pan_mode = Centre;
        voice.level_left = 8191;
    }
    render_block(BLOCK_FRAMES);
    // Every voice at full scale, far beyond the 32-bit range.
    for (MixValue value : mix_buffer)
        ASSERT_EQ(value, MixValue{VOICE_TABLE_SIZE} * 32767 * 8191);
}
