/*
 * Checks how static gains, pan, envelope and tremolo become a voice's left and right levels. The
 * tests start a voice on a short constant sample, put its state where they need it, call one step
 * of the engine and compare the result. Envelope levels and goals are a byte shifted left by 22.
 * env_stage holds the stage to take next, one past the stage in progress. A step that returns true
 * has ended the voice.
 */
#include "synth_test_support.h"

#include "core/output_driver.h"
#include "core/settings.h"
#include "synth/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace korv;
using namespace test;

namespace {

class EnvelopeTest : public SynthTest {
protected:
    // Full expression, velocity and volume: 127^3 = 2048383 before the
    // master gain.
    void SetUp() override {
        SynthTest::SetUp();
        channels[0].volume = 127;
    }
    // The pan is replaced after the voice has started, so gain and levels are worked out again, in
    // that order. Changes to `sample` and the channel must be made before the call.
    VoiceState& voice_at_pan(int32_t pan) {
        VoiceState& voice = start_voice(0, sample);
        voice.pan = pan;
        voice_compute_gain(voice);
        voice_apply_levels(voice);
        return voice;
    }
    // Envelope levels and steps given as level bytes and raw steps.
    void set_envelope(std::initializer_list<int32_t> level_bytes, int32_t step = 1 << 22) {
        sample.mode_bits |= MODE_ENVELOPE;
        int stage = 0;
        for (int32_t byte : level_bytes) {
            sample.env_level[stage] = byte << 22;
            // Each stage gets a step of its own (1 << 22, 2 << 22, 3 << 22 and so on), so a test
            // can tell from env_step which stage was loaded.
            sample.env_step[stage] = step * (stage + 1);
            ++stage;
        }
    }
    PatchSample sample = sample_of(std::vector<int16_t>(100, 1000));
};

} // namespace

TEST_F(EnvelopeTest, PanningChoosesTheModeAndSplitsTheGain) {
    // The pans sit on the edges of the modes: 4 is still one-sided and 5 spread, 60 is spread and
    // 61 centred. Results are cut, not rounded: pan 60 gives 67 * 62.51 = 4188.3 on the left and
    // 60 * 62.51 = 3750.7 on the right.
    struct Case {
        int32_t pan;
        int32_t mode;
        int32_t left;
        int32_t right;
    };
    // Centred: 2048383 / 512; one side: / 256; spread: (127 - p) and p
    // times 2048383 / 32768.
    const Case cases[] = {
        {64, Centre, 4000, 0},     {61, Centre, 4000, 0},    {67, Centre, 4000, 0},
        {4, LeftOnly, 8001, 0},    {0, LeftOnly, 8001, 0},   {124, RightOnly, 8001, 0},
        {127, RightOnly, 8001, 0}, {60, Spread, 4188, 3750}, {5, Spread, 7626, 312}};
    for (const Case& c : cases) {
        const VoiceState& voice = voice_at_pan(c.pan);
        EXPECT_EQ(voice.pan_mode, c.mode) << "pan " << c.pan;
        EXPECT_EQ(voice.level_left, c.left) << "pan " << c.pan;
        // The 0 in the right column of the other modes is a filler, not an expected level.
        if (c.mode == Spread) {
            EXPECT_EQ(voice.level_right, c.right) << "pan " << c.pan;
        }
    }
}

TEST_F(EnvelopeTest, MonoOutputCentresEveryVoice) {
    output_driver.encoding |= OUT_MONO;
    // In stereo, pans 0 and 127 would each go to one side at 8001.
    for (int32_t pan : {0, 30, 127}) {
        const VoiceState& voice = voice_at_pan(pan);
        EXPECT_EQ(voice.pan_mode, Centre);
        EXPECT_EQ(voice.level_left, 4000);
    }
}

TEST_F(EnvelopeTest, LevelsScaleWithTheStaticGainsAndStayWithinRange) {
    channels[0].expression = 100;
    channels[0].volume = 90;
    VoiceState& voice = voice_at_pan(64);
    // The velocity goes into the gain, so the gain must be computed again before the levels are.
    voice.velocity = 64;
    voice_compute_gain(voice);
    voice_apply_levels(voice);
    EXPECT_EQ(voice.level_left, 1125); // 100 * 64 * 90 / 512

    channels[0] = ChannelState{};
    channels[0].volume = 127;
    sample.gain = 2.5;
    EXPECT_EQ(voice_at_pan(64).level_left, 8191); // 10001.9 is limited

    sample.gain = 1.0;
    settings.amplification = 70;
    // The setting reaches the voices through the master gain, which has to be updated after each
    // change. 70 means 70 percent: 4000.7 * 0.7 = 2800.5, cut to 2800.
    master_gain_update();
    EXPECT_EQ(voice_at_pan(64).level_left, 2800);
    settings.amplification = 800;
    master_gain_update();
    EXPECT_EQ(voice_at_pan(0).level_left, 8191);
    settings.amplification = 0;
    master_gain_update();
    // Pan 60 is in Spread mode, where both levels are in use, so silence is checked on both sides.
    const VoiceState& silent = voice_at_pan(60);
    EXPECT_EQ(silent.level_left, 0);
    EXPECT_EQ(silent.level_right, 0);
}

TEST_F(EnvelopeTest, EnvelopeAndTremoloScaleTheLevels) {
    set_envelope({0, 0, 0, 0, 0, 0});
    VoiceState& voice = voice_at_pan(64);
    // An envelope at level 0 is quiet, not silent: 1/64.
    EXPECT_EQ(voice.level_left, 62);
    voice.env_level = 255 << 22;
    voice_apply_levels(voice);
    EXPECT_EQ(voice.level_left, 4000);

    voice.trem_phase_step = 1;
    // Set by hand, without a tremolo step: voice_apply_levels() only reads the factor. A phase
    // step other than 0 is what switches it on.
    voice.trem_gain = 0.5;
    voice_apply_levels(voice);
    EXPECT_EQ(voice.level_left, 2000);
    // Without a tremolo the factor is not applied.
    voice.trem_phase_step = 0;
    voice_apply_levels(voice);
    EXPECT_EQ(voice.level_left, 4000);
}

TEST_F(EnvelopeTest, StagesThatWouldNotMoveArePassedOver) {
    set_envelope({0, 200, 100, 50, 20, 0});
    VoiceState& voice = start_voice(0, sample);
    // Stage 0 aims at the level the voice starts from.
    EXPECT_EQ(voice.env_stage, 2);
    EXPECT_EQ(voice.env_goal, 200 << 22);
    EXPECT_EQ(voice.env_step, sample.env_step[1]);

    // Stage 2 goes down; then the key is still down, so the level holds.
    voice.env_level = 200 << 22;
    EXPECT_FALSE(voice_next_stage(voice));
    // The sample holds its steps without a direction. Stage 2 goes from 200 down to 100, so its
    // step of 3 << 22 is taken with a minus sign.
    EXPECT_EQ(voice.env_step, -sample.env_step[2]);
    voice.env_level = 100 << 22;
    EXPECT_FALSE(voice_next_stage(voice));
    EXPECT_EQ(voice.env_step, 0);
    // The hold does not use up stage 3, the first of the three release stages.
    EXPECT_EQ(voice.env_stage, 3);
}

TEST_F(EnvelopeTest, ReleaseStagesNeverRaiseTheLevel) {
    set_envelope({250, 200, 100, 150, 50, 0});
    VoiceState& voice = start_voice(4, sample);
    voice.env_level = 100 << 22;
    voice_release(voice);
    EXPECT_EQ(voice.status, Releasing);
    EXPECT_EQ(voice.env_stage, 5); // stage 3 would rise to 150 and is skipped
    EXPECT_EQ(voice.env_goal, 50 << 22);
    EXPECT_EQ(voice.env_step, -sample.env_step[4]);
    // The release is reported once, under the voice's number.
    EXPECT_EQ(reported, std::vector<int>{4});
}

TEST_F(EnvelopeTest, ReleaseDuringTheAttackStartsTheReleaseFromTheCurrentLevel) {
    set_envelope({250, 200, 100, 20, 10, 0});
    VoiceState& voice = start_voice(0, sample);
    EXPECT_EQ(voice.env_stage, 1);
    voice.env_level = 30 << 22;
    voice_release(voice);
    // Release jumps from stage 0 straight to stage 3, whose goal of 20 lies below the level of 30.
    // The decay stages 1 and 2 are left out.
    EXPECT_EQ(voice.env_stage, 4);
    EXPECT_EQ(voice.env_goal, 20 << 22);
    EXPECT_LT(voice.env_step, 0);
}

TEST_F(EnvelopeTest, VoiceEndsWhenNoStageIsLeft) {
    set_envelope({250, 200, 100, 0, 0, 0});
    VoiceState& voice = start_voice(5, sample);
    voice.env_level = 0;
    // The three release stages all aim at 0, where the level already is, so each is passed over
    // and none is left.
    voice_release(voice);
    EXPECT_EQ(voice.status, Idle);
    EXPECT_EQ(reported, (std::vector<int>{5, 5})); // the end, then the release

    // A voice being cut is not reported again when its envelope ends.
    reported.clear();
    VoiceState& fading = start_voice(5, sample);
    fading.status = Fading;
    // 6 is one past the last stage, so the next call finds nothing to start.
    fading.env_stage = 6;
    EXPECT_TRUE(voice_next_stage(fading));
    EXPECT_EQ(fading.status, Idle);
    EXPECT_TRUE(reported.empty());
}

TEST_F(EnvelopeTest, AStageWithoutARateTakesItsGoalAtOnce) {
    set_envelope({250, 200, 100, 50, 20, 0});
    sample.env_step[3] = 0; // a release rate byte of 0 would hold the note for ever
    VoiceState& voice = start_voice(0, sample);
    voice.env_level = 100 << 22;
    voice_release(voice);
    // Stage 3 is finished within the call: the level jumps from 100 to its goal of 50, and the
    // same call goes on to load stage 4 with the goal 20.
    EXPECT_EQ(voice.env_level, 50 << 22);
    EXPECT_EQ(voice.env_stage, 5);
    EXPECT_EQ(voice.env_goal, 20 << 22);
    EXPECT_EQ(voice.env_step, -sample.env_step[4]);
}

TEST_F(EnvelopeTest, EnvelopeStepStopsOnTheGoal) {
    set_envelope({250, 200, 100, 50, 20, 0});
    VoiceState& voice = start_voice(0, sample);
    voice.env_level = 240 << 22;
    voice.env_step = 4 << 22;
    // 240 + 4 = 244 is short of stage 0's goal of 250, so only the level moves.
    EXPECT_FALSE(voice_envelope_step(voice));
    EXPECT_EQ(voice.env_level, 244 << 22);
    voice.env_step = 8 << 22;
    EXPECT_FALSE(voice_envelope_step(voice)); // 252 passes 250: stage 1 starts
    EXPECT_EQ(voice.env_level, 250 << 22);
    EXPECT_EQ(voice.env_goal, 200 << 22);
    EXPECT_EQ(voice.env_step, -sample.env_step[1]);
}

TEST_F(EnvelopeTest, FastestRateNearFullScaleDoesNotWrapAround) {
    set_envelope({255, 255, 255, 0, 0, 0});
    VoiceState& voice = start_voice(0, sample);
    // Rate byte 63 at 44100 Hz: ((63 << 9) * 44100 / 44100) * 44 << 10.
    voice.env_level = 250 << 22;
    voice.env_goal = 255 << 22;
    // 250 << 22 is 1048576000, and with this step the sum is 2501902336, more than an int32_t
    // holds (2147483647). Wrapped, it would be negative and seem not to have reached the goal.
    voice.env_step = 1453326336;
    // With the key down and stage 3 next the envelope holds, so the level stays on the goal it has
    // just reached.
    voice.env_stage = 3;
    EXPECT_FALSE(voice_envelope_step(voice));
    EXPECT_EQ(voice.env_level, 255 << 22);
    voice_apply_levels(voice);
    EXPECT_EQ(voice.level_left, 4000);
}

TEST_F(EnvelopeTest, TremoloSweepsToFullDepth) {
    sample.trem_depth = 255;
    VoiceState& voice = start_voice(0, sample);
    voice.trem_sweep_step = 16384;
    // With the phase held at 0 the factor is 1 - depth / 131072.
    for (int32_t depth : {8160, 16320, 24480, 32640, 32640}) {
        voice_tremolo_step(voice);
        EXPECT_DOUBLE_EQ(voice.trem_gain, 1.0 - depth / 131072.0);
    }
    // A sweep step of 0 marks the sweep as finished.
    EXPECT_EQ(voice.trem_sweep_step, 0);

    // A quarter cycle on the sine's peak: 1 - 2 * 32640 / 131072.
    voice.trem_phase_step = 8192;
    voice_tremolo_step(voice);
    EXPECT_EQ(voice.trem_phase, 8192);
    EXPECT_DOUBLE_EQ(voice.trem_gain, 1.0 - 65280 / 131072.0);
}

TEST_F(EnvelopeTest, TremoloPhaseWrapsAroundAfterHours) {
    sample.trem_depth = 255;
    VoiceState& voice = start_voice(0, sample);
    voice.trem_phase = 2147483647 - 100;
    voice.trem_phase_step = 32768;
    voice_tremolo_step(voice);
    // 2147483547 + 32768 is 2147516315, which less 2^32 is -2147450981. The negative phase must
    // still give a factor within the full depth, which the two bounds below check.
    EXPECT_EQ(voice.trem_phase, -2147483648 + 32667);
    EXPECT_LE(voice.trem_gain, 1.0);
    EXPECT_GE(voice.trem_gain, 1.0 - 65280 / 131072.0);
}

TEST_F(EnvelopeTest, ControlUpdateMovesEnvelopeAndTremoloThenTheLevels) {
    set_envelope({250, 250, 250, 0, 0, 0}, 1 << 23);
    sample.trem_depth = 255;
    sample.trem_phase_step = 8192;
    VoiceState& voice = start_voice(0, sample);
    voice.trem_gain = 1.0;
    EXPECT_FALSE(voice_control_update(voice));
    // Stage 0 starts from 0 and its step is 1 << 23, so one update leaves exactly that level.
    EXPECT_EQ(voice.env_level, 1 << 23);
    EXPECT_DOUBLE_EQ(voice.trem_gain, 1.0 - 65280 / 131072.0);
    // 4000.748 * 0.502 * VOLUME_CURVE[1] = 32.4
    EXPECT_EQ(voice.level_left, 32);

    // An update that ends the voice touches nothing else.
    voice.env_level = 1 << 22;
    voice.env_goal = 0;
    // The step passes the goal of 0, and with env_stage at 6 there is no stage to follow, so the
    // voice ends.
    voice.env_step = -(1 << 23);
    voice.env_stage = 6;
    voice.status = Releasing;
    EXPECT_TRUE(voice_control_update(voice));
    EXPECT_EQ(voice.status, Idle);
    // A tremolo step would have moved the phase on to 16384.
    EXPECT_EQ(voice.trem_phase, 8192);
    EXPECT_EQ(voice.level_left, 32);
}

TEST_F(EnvelopeTest, ReleaseWithoutEnvelopeOnlyMarksTheVoice) {
    // The sample has no MODE_ENVELOPE here, so there are no release stages to enter and the level
    // stays as it was.
    VoiceState& voice = start_voice(0, sample);
    voice_release(voice);
    EXPECT_EQ(voice.status, Releasing);
    EXPECT_EQ(voice.level_left, 4000);
    EXPECT_TRUE(reported.empty());
}
