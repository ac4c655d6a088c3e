#include "synth_test_support.h"

#include "core/output_driver.h"
#include "synth/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace korv;
using namespace test;

namespace {

class ResampleTest : public SynthTest {};

using Outputs = std::vector<int16_t>;

} // namespace

TEST_F(ResampleTest, PitchFollowsTheChannelBend) {
    struct Case {
        int32_t bend;
        int32_t range;
        int32_t pitch;
    };
    // Up two semitones less 1/8192; down two; down six over a range of 12;
    // bends outside 0..16383 and the centre leave the pitch alone.
    const Case cases[] = {{8192, 2, 440000},  {16383, 2, 493771}, {0, 2, 391995},
                          {4096, 12, 311126}, {-1, 2, 440000},    {16384, 2, 440000}};
    const PatchSample sample = sample_of(ramp(16, 1));
    for (const Case& c : cases) {
        channels[0].bend = c.bend;
        channels[0].bend_range = c.range;
        channels[0].bend_ratio = 0.0;
        EXPECT_EQ(start_voice(0, sample, 440000).pitch, c.pitch) << "bend " << c.bend;
    }
}

TEST_F(ResampleTest, StepComesFromRatesPitchAndRoot) {
    PatchSample sample = sample_of(ramp(16, 1));
    sample.rate_hz = 22050;
    sample.key_root = 261626;
    VoiceState& voice = start_voice(0, sample, 440000);
    // 22050 * 440000 / (261626 * 44100) * 4096 = 3444.3
    EXPECT_EQ(voice.step, 3444);

    // Travelling backwards in a ping-pong loop, a bend keeps the direction.
    voice.step = -100;
    channels[0].bend = 8192 + 4096;
    voice_update_pitch(voice);
    EXPECT_LT(voice.step, -3444);
}

TEST_F(ResampleTest, StepsThatWouldDivideByZeroAreReplaced) {
    PatchSample sample = sample_of(ramp(16, 1));
    sample.rate_hz = 22050;
    sample.key_root = 0;
    // No root pitch: played at its own rate, half a frame per sample.
    EXPECT_EQ(start_voice(0, sample, 523251).step, 2048);
    sample.key_root = -440000;
    EXPECT_EQ(start_voice(0, sample, 523251).step, 2048);

    // A step that truncates to 0 creeps forward by 1/4096 frame.
    sample.key_root = 12543854;
    sample.rate_hz = 1;
    VoiceState& voice = start_voice(0, sample, 8176);
    EXPECT_EQ(voice.step, 1);
    EXPECT_EQ(resample(voice, 3).size(), 3u);
    EXPECT_EQ(voice.pos, 3);
}

TEST_F(ResampleTest, PreResampledSamplesKeepNoPitch) {
    PatchSample sample = sample_of(ramp(16, 1));
    sample.rate_hz = 0;
    VoiceState& voice = start_voice(0, sample, 440000);
    EXPECT_EQ(voice.step, 0);
    EXPECT_EQ(voice.pitch, 0);
}

TEST_F(ResampleTest, InterpolatesLinearlyRoundingDown) {
    const PatchSample sample = sample_of({0, -3, 5, 5, 1000, 2000});
    // A step of one frame from a frame boundary copies the data.
    VoiceState& copying = start_voice(0, sample, 440000);
    EXPECT_EQ(resample(copying, 5), (Outputs{0, -3, 5, 5, 1000}));
    // Half a frame: -3 / 2 rounds to -2, 8 / 2 gives 4.
    VoiceState& halving = start_voice(0, sample, 220000);
    EXPECT_EQ(halving.step, 2048);
    EXPECT_EQ(resample(halving, 5), (Outputs{0, -2, -3, 1, 5}));
}

TEST_F(ResampleTest, UnloopedSampleEndsWithItsData) {
    const PatchSample sample = sample_of(ramp(10, 100));
    // Eleven outputs reach the end (the last on it, read from the zero
    // frames after the data); ten are handed back and the voice ends.
    VoiceState& voice = start_voice(3, sample, 440000);
    EXPECT_EQ(resample(voice, 100), ramp(10, 100));
    EXPECT_EQ(voice.status, Idle);
    EXPECT_EQ(reported, std::vector<int>{3});

    // At half speed 21 outputs reach the end; the last one handed back lies
    // halfway between the last frame and the zero frame after it.
    VoiceState& slow = start_voice(3, sample, 220000);
    const Outputs outputs = resample(slow, 100);
    ASSERT_EQ(outputs.size(), 20u);
    EXPECT_EQ(outputs.back(), 450);
}

TEST_F(ResampleTest, UnloopedRunStopsShortOfTheEndWhenFewerAreWanted) {
    const PatchSample sample = sample_of(ramp(10, 100));
    VoiceState& voice = start_voice(0, sample, 440000);
    EXPECT_EQ(resample(voice, 4), (Outputs{0, 100, 200, 300}));
    EXPECT_EQ(voice.pos, 4 << 12);
    EXPECT_EQ(voice.status, Sounding);
}

TEST_F(ResampleTest, ForwardLoopWrapsBackIntoTheLoop) {
    PatchSample sample = sample_of(ramp(8, 100));
    set_loop(sample, 2, 5);
    VoiceState& voice = start_voice(0, sample, 660000); // 1.5 frames a sample
    EXPECT_EQ(resample(voice, 8), (Outputs{0, 150, 300, 450, 300, 450, 300, 450}));
    EXPECT_EQ(voice.status, Sounding);
}

TEST_F(ResampleTest, PingPongLoopTurnsAtBothEnds) {
    PatchSample sample = sample_of(ramp(16, 100));
    set_loop(sample, 4, 8, true);
    VoiceState& voice = start_voice(0, sample, 660000);
    // Frame 9 lies one beyond the loop end, so the walk goes on at frame 7
    // backwards; at frame 2.5 it turns forwards at 5.5.
    EXPECT_EQ(resample(voice, 16), (Outputs{0, 150, 300, 450, 600, 750, 700, 550, 400, 550, 700,
                                            750, 600, 450, 500, 650}));
    EXPECT_EQ(voice.pos, 8 << 12);
    EXPECT_EQ(voice.step, -6144);
}

TEST_F(ResampleTest, ReleasedLoopWithoutEnvelopePlaysOnToTheEnd) {
    PatchSample sample = sample_of(ramp(16, 100));
    set_loop(sample, 2, 5);
    VoiceState& voice = start_voice(0, sample, 660000);
    EXPECT_EQ(resample(voice, 8), (Outputs{0, 150, 300, 450, 300, 450, 300, 450}));
    // The walk goes on from where the last batch left it, beyond the loop.
    voice.status = Releasing;
    EXPECT_EQ(resample(voice, 100), (Outputs{600, 750, 900, 1050, 1200, 1350}));
    EXPECT_EQ(voice.status, Idle);

    // With an envelope, the loop holds until the envelope ends the voice.
    sample.mode_bits |= MODE_ENVELOPE;
    VoiceState& enveloped = start_voice(0, sample, 660000);
    enveloped.status = Releasing;
    EXPECT_EQ(resample(enveloped, 8), (Outputs{0, 150, 300, 450, 300, 450, 300, 450}));
}

TEST_F(ResampleTest, LoopsEnclosingNothingOrReachingOutsidePlayAsUnlooped) {
    struct Case {
        int32_t from;
        int32_t to;
    };
    const Case cases[] = {{3, 3}, {5, 3}, {2, 11}, {-1, 4}};
    for (bool pingpong : {false, true}) {
        for (const Case& c : cases) {
            PatchSample sample = sample_of(ramp(10, 100));
            set_loop(sample, c.from, c.to, pingpong);
            VoiceState& voice = start_voice(0, sample, 440000);
            EXPECT_EQ(resample(voice, 100), ramp(10, 100)) << c.from << ".." << c.to;
            EXPECT_EQ(voice.status, Idle);
        }
    }
}

TEST_F(ResampleTest, StepsLongerThanAPingPongLoopStayInsideIt) {
    PatchSample sample = sample_of(ramp(64, 100));
    set_loop(sample, 10, 12, true);
    for (int32_t pitch : {7 * 440000, 5 * 440000 + 1234, 440000 * 40}) {
        VoiceState& voice = start_voice(0, sample, pitch);
        resample(voice, 10); // the attack runs past the loop in one step
        for (int run = 0; run < 50; ++run) {
            for (int16_t output : resample(voice, 37)) {
                EXPECT_GE(output, 1000);
                EXPECT_LE(output, 1200);
            }
        }
        EXPECT_GE(voice.pos, 10 << 12);
        EXPECT_LE(voice.pos, 12 << 12);
    }
}

TEST_F(ResampleTest, HugeStepsNeverWrapThePosition) {
    PatchSample sample = sample_of(ramp(4000, 1));
    sample.rate_hz = 65535;
    sample.key_root = 1;
    channels[0].bend = 16383;
    channels[0].bend_range = 127;
    VoiceState& voice = start_voice(0, sample, 12543854);
    EXPECT_EQ(voice.pitch, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(voice.step, std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(resample(voice, 100).empty()); // one output, dropped at the end
    EXPECT_EQ(voice.status, Idle);

    set_loop(sample, 1000, 3000);
    VoiceState& looping = start_voice(0, sample, 12543854);
    for (int run = 0; run < 10; ++run)
        EXPECT_EQ(resample(looping, 4096).size(), 4096u);
    EXPECT_GE(looping.pos, 1000 << 12);
}

TEST_F(ResampleTest, PreResampledDataIsHandedOutInPlace) {
    PatchSample sample = sample_of(ramp(500, 3));
    sample.rate_hz = 0;
    VoiceState& voice = start_voice(2, sample, 440000);
    int32_t count = 200;
    EXPECT_EQ(voice_resample(voice, count), sample.pcm.data());
    EXPECT_EQ(count, 200);
    EXPECT_EQ(voice_resample(voice, count), sample.pcm.data() + 200);
    EXPECT_EQ(voice.status, Sounding);
    // 100 frames are left for a request of 200: they end the voice.
    EXPECT_EQ(voice_resample(voice, count), sample.pcm.data() + 400);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(voice.status, Idle);
    EXPECT_EQ(reported, std::vector<int>{2});

    // A request of exactly the frames left also ends the voice.
    VoiceState& exact = start_voice(2, sample, 440000);
    count = 500;
    voice_resample(exact, count);
    EXPECT_EQ(count, 500);
    EXPECT_EQ(exact.status, Idle);
}

TEST_F(ResampleTest, LoopedRunsSplitAnywhereGiveTheSameOutput) {
    std::vector<int16_t> frames(3000);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>((i * 7919) % 20011 - 10000);
    const std::size_t pieces[] = {1, 7, 64, 500, 13, 4096, 2, 999, 31, 2048};
    constexpr std::size_t TOTAL = std::size_t{5} * 4096;
    for (bool pingpong : {false, true}) {
        for (int32_t vib_period : {0, 5, 17}) {
            PatchSample sample = sample_of(frames);
            set_loop(sample, 700, 2900, pingpong);
            sample.loop_from |= 0x480;
            sample.vib_period = vib_period;
            sample.vib_depth = 200;
            sample.vib_sweep_step = 3000;
            VoiceState& whole = start_voice(0, sample, 1234567);
            Outputs expected;
            while (expected.size() < TOTAL) {
                const Outputs run = resample(whole, 4096);
                expected.insert(expected.end(), run.begin(), run.end());
            }
            VoiceState& split = start_voice(1, sample, 1234567);
            Outputs outputs;
            for (std::size_t i = 0; outputs.size() < TOTAL; ++i) {
                const std::size_t wanted =
                    std::min(pieces[i % std::size(pieces)], TOTAL - outputs.size());
                const Outputs run = resample(split, static_cast<int32_t>(wanted));
                outputs.insert(outputs.end(), run.begin(), run.end());
            }
            EXPECT_EQ(outputs, expected)
                << "ping-pong " << pingpong << ", vibrato period " << vib_period;
        }
    }
}

TEST_F(ResampleTest, StepsLandingOnTheLoopEndGiveTheSameOutputWhereverARunEnds) {
    // A position exactly on loop_to is played inside a batch; a run that
    // ends there must not make the next run wrap it away instead.
    struct Case {
        const char* name;
        int32_t from, to;
        bool pingpong;
        int32_t pitch; // 440000 steps one frame a sample
        int32_t vib_period;
        Outputs first; // the first outputs of the whole run, where given
    };
    const Case cases[] = {
        {"forward, one frame", 2, 5, false, 440000, 0, {0, 100, 200, 300, 400, 500, 300, 400}},
        {"forward, half a frame", 2, 5, false, 220000, 0, {}},
        {"forward, 1.5 frames", 3, 6, false, 660000, 0, {0, 150, 300, 450, 600, 450, 600, 450}},
        {"forward, three frames", 3, 9, false, 1320000, 0, {0, 300, 600, 900, 600, 900}},
        {"ping-pong, one frame", 2, 5, true, 440000, 0, {0, 100, 200, 300, 400, 500, 400, 300}},
        {"ping-pong, 1.5 frames", 3, 6, true, 660000, 0, {0, 150, 300, 450, 600, 450, 300, 450}},
        {"forward, vibrato every 3", 2, 5, false, 440000, 3, {0, 100, 200, 300, 400, 500, 300}},
        {"forward, vibrato every 1", 1, 4, false, 440000, 1, {}},
        {"ping-pong, vibrato every 3", 2, 5, true, 440000, 3, {}},
        {"ping-pong, vibrato every 2", 2, 6, true, 880000, 2, {}},
    };
    constexpr int32_t TOTAL = 40;
    for (const Case& c : cases) {
        PatchSample sample = sample_of(ramp(16, 100));
        set_loop(sample, c.from, c.to, c.pingpong);
        sample.vib_period = c.vib_period;
        sample.vib_depth = 1; // too shallow to bend: the steps stay exact
        const Outputs whole = resample(start_voice(0, sample, c.pitch), TOTAL);
        ASSERT_EQ(whole.size(), std::size_t{TOTAL}) << c.name;
        if (!c.first.empty()) {
            EXPECT_EQ(Outputs(whole.begin(), whole.begin() + std::ssize(c.first)), c.first)
                << c.name;
        }
        for (int32_t split = 1; split < TOTAL; ++split) {
            VoiceState& voice = start_voice(1, sample, c.pitch);
            Outputs outputs = resample(voice, split);
            const Outputs rest = resample(voice, TOTAL - split);
            outputs.insert(outputs.end(), rest.begin(), rest.end());
            EXPECT_EQ(outputs, whole) << c.name << ", split after " << split;
        }
    }
}

TEST_F(ResampleTest, VibratoPhasesFoldOntoThirtyTwoSlots) {
    const std::pair<int, int> cases[] = {{0, 15},  {15, 0},  {16, 0},  {31, 15},
                                         {32, 16}, {47, 31}, {48, 31}, {63, 16}};
    for (auto [phase, slot] : cases)
        EXPECT_EQ(vibrato_fold(phase), slot) << phase;
}

TEST_F(ResampleTest, VibratoStepFollowsTheSine) {
    PatchSample sample = sample_of(ramp(16, 1));
    sample.vib_period = 10;
    sample.vib_depth = 255;
    VoiceState& voice = start_voice(0, sample, 440000); // 4096 without vibrato
    // Bends of 3199, 6367, 9474 and 12490 units of 1/8192 semitone.
    EXPECT_EQ(vibrato_step(voice, false), 4188);
    EXPECT_EQ(vibrato_step(voice, true), -4283);
    EXPECT_EQ(vibrato_step(voice, false), 4378);
    EXPECT_EQ(vibrato_step(voice, false), 4472);
    EXPECT_EQ(voice.vib_phase, 4);
    EXPECT_EQ(voice.vib_step_cache[vibrato_fold(1)], 4188);
    EXPECT_EQ(voice.vib_step_cache[vibrato_fold(2)], 4283);
    // Past half a cycle the sine is negative and the ratio divides.
    voice.vib_phase = 32;
    EXPECT_EQ(vibrato_step(voice, false), 4005);
    voice.vib_phase = 47;
    EXPECT_EQ(vibrato_step(voice, false), 3253);

    // Recomputing the pitch clears the cache.
    voice_update_pitch(voice);
    EXPECT_TRUE(std::all_of(std::begin(voice.vib_step_cache), std::end(voice.vib_step_cache),
                            [](int32_t step) { return step == 0; }));
}

TEST_F(ResampleTest, VibratoSweepGrowsTheDepthBeforeCaching) {
    PatchSample sample = sample_of(ramp(16, 1));
    sample.vib_period = 10;
    sample.vib_depth = 255;
    sample.vib_sweep_step = 16384;
    VoiceState& voice = start_voice(0, sample, 440000);
    // A quarter of the depth, 8160: a bend of 799.
    EXPECT_EQ(vibrato_step(voice, false), 4118);
    EXPECT_EQ(voice.vib_step_cache[vibrato_fold(1)], 0);
    vibrato_step(voice, false);
    vibrato_step(voice, false);
    // The fourth step completes the sweep: full depth, cached from now on.
    EXPECT_EQ(vibrato_step(voice, false), 4472);
    EXPECT_EQ(voice.vib_sweep_step, 0);
    EXPECT_EQ(voice.vib_step_cache[vibrato_fold(4)], 4472);

    // A settled vibrato reads its steps from the cache.
    std::fill(std::begin(voice.vib_step_cache), std::end(voice.vib_step_cache), 5000);
    EXPECT_EQ(vibrato_step(voice, true), -5000);
}

TEST_F(ResampleTest, UnloopedVibratoRenewsTheStepEveryPeriodPlusOne) {
    PatchSample sample = sample_of(ramp(2000, 16)); // outputs show the position >> 8
    sample.vib_period = 2;
    sample.vib_depth = 255;
    VoiceState& voice = start_voice(0, sample, 440000);
    const int32_t s1 = 4188, s2 = 4283, s3 = 4378;
    const int32_t positions[] = {
        0, s1, 2 * s1, 3 * s1, 3 * s1 + s2, 3 * s1 + 2 * s2, 3 * s1 + 3 * s2, 3 * s1 + 3 * s2 + s3};
    Outputs expected;
    for (int32_t p : positions)
        expected.push_back(static_cast<int16_t>(p >> 8));
    EXPECT_EQ(resample(voice, 8), expected);
    EXPECT_EQ(voice.vib_phase, 3);
    EXPECT_EQ(voice.vib_countdown, 1);
    EXPECT_EQ(voice.step, s3);
}

TEST_F(ResampleTest, UnloopedVibratoStopsBeforeTheEnd) {
    PatchSample sample = sample_of(ramp(10, 100));
    sample.vib_period = 1000;
    sample.vib_depth = 1; // too shallow to bend: the step stays 4096
    VoiceState& voice = start_voice(0, sample, 440000);
    // Ten outputs up to the last frame; the last is dropped at the end.
    EXPECT_EQ(resample(voice, 100), ramp(9, 100));
    EXPECT_EQ(voice.status, Idle);
}

TEST_F(ResampleTest, LoopedVibratoRenewsTheStepEveryPeriod) {
    PatchSample sample = sample_of(ramp(2000, 16));
    set_loop(sample, 1000, 1999);
    sample.vib_period = 2;
    sample.vib_depth = 255;
    VoiceState& voice = start_voice(0, sample, 440000);
    const int32_t s1 = 4188, s2 = 4283, s3 = 4378;
    const int32_t positions[] = {0, s1, 2 * s1, 2 * s1 + s2, 2 * s1 + 2 * s2, 2 * s1 + 2 * s2 + s3};
    Outputs expected;
    for (int32_t p : positions)
        expected.push_back(static_cast<int16_t>(p >> 8));
    EXPECT_EQ(resample(voice, 6), expected);
    // The countdown ran out with the run: the next run renews first.
    EXPECT_EQ(voice.vib_countdown, 0);
    EXPECT_EQ(voice.vib_phase, 3);
    resample(voice, 1);
    EXPECT_EQ(voice.vib_phase, 4);
    EXPECT_EQ(voice.vib_countdown, 1);
}

TEST_F(ResampleTest, PingPongVibratoKeepsTheDirectionOfTravel) {
    PatchSample sample = sample_of(ramp(2000, 16));
    set_loop(sample, 100, 1900, true);
    sample.vib_period = 4;
    sample.vib_depth = 255;
    VoiceState& voice = start_voice(0, sample, 440000);
    voice.pos = 1500 << 12;
    voice.step = -voice.step;
    const Outputs outputs = resample(voice, 12);
    EXPECT_EQ(voice.step, -4378); // renewed three times, still backwards
    EXPECT_TRUE(std::is_sorted(outputs.rbegin(), outputs.rend()));
    EXPECT_EQ(outputs[0], 1500 * 16);
    EXPECT_EQ(outputs[1], ((1500 << 12) - 4188) >> 8);
}
