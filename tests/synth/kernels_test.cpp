// The vector kernels against the plain ones, which are the reference: the
// same outputs bit for bit on random data, and the same blocks when whole
// voices are rendered with each set.
#include "synth_test_support.h"

#include "core/output_driver.h"
#include "core/settings.h"
#include "synth/kernels.h"
#include "synth/mix.h"
#include "synth/play_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace korv;
using namespace test;

namespace {

// A set whose getter gives null is left out. With both null the list is empty and the comparisons
// below run no rounds.
std::vector<const KernelSet*> vector_sets() {
    std::vector<const KernelSet*> sets;
    for (const KernelSet* set : {sse41_kernels(), avx2_kernels()})
        if (set != nullptr) sets.push_back(set);
    return sets;
}

std::vector<int16_t> noise(std::mt19937& random, std::size_t count) {
    // The full range, so that neighbouring frames may differ by as much as 65535, more than 16
    // bits hold.
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<int16_t> frames(count);
    for (auto& frame : frames)
        frame = static_cast<int16_t>(value(random));
    return frames;
}

// Swaps the engine's kernels for the test's time.
class WithKernels {
public:
    // Only the pointer is kept, so `set` must outlive this object. The destructor puts the earlier
    // set back on every way out of the scope.
    explicit WithKernels(const KernelSet& set) : saved_(active_kernels) { active_kernels = &set; }
    ~WithKernels() { active_kernels = saved_; }
    WithKernels(const WithKernels&) = delete;
    WithKernels& operator=(const WithKernels&) = delete;

private:
    const KernelSet* saved_;
};

// The tests that call kernels directly need no engine state and use plain TEST. googletest wants
// one fixture class per suite, hence the separate name.
class KernelsTest : public SynthTest {};

} // namespace

TEST(Kernels, TheProcessorsBestSetIsChosenAndPlainOnRequest) {
    EXPECT_STREQ(choose_kernels("plain").name, "plain");
    // An unknown name falls back to the automatic choice that a null name gives.
    EXPECT_STREQ(choose_kernels("no such set").name, choose_kernels(nullptr).name);
    if (avx2_kernels() != nullptr) {
        EXPECT_STREQ(choose_kernels(nullptr).name, "avx2");
    }
}

TEST(Kernels, InterpolationMatchesThePlainLoopForAnyStepAndPosition) {
    std::mt19937 random(15);
    // 4000 frames, the one after and the frames a vector form may read ahead.
    const std::vector<int16_t> pcm = noise(random, 4001 + INTERPOLATE_READ_AHEAD);
    // The last start of a position, in 12-bit fractions: it reads frames 3999 and 4000, which is
    // why there are 4001 frames.
    constexpr int64_t LAST = int64_t{3999} << 12;
    // 4096 moves on by exactly one frame for each output; 4095 and 4097 are its neighbours.
    const int32_t steps[] = {1, 7, 4095, 4096, 4097, 6000, 8776, 8777, 12345, 40000, 200000};
    for (const KernelSet* set : vector_sets()) {
        for (int round = 0; round < 400; ++round) {
            // Lengths from 0 up cover the empty run and the rest left after whole vectors.
            const int32_t n = std::uniform_int_distribution<int32_t>(0, 37)(random);
            const int32_t size = steps[round % std::size(steps)];
            // There are 11 sizes, an odd number, so each size meets both even and odd rounds and
            // runs in both directions.
            const int32_t step = round % 2 ? -size : size;
            // Every position of the run lies within the data.
            const int64_t travel = int64_t{size} * std::max(n - 1, 0);
            if (travel > LAST) continue;
            // Every fifth run starts at one end of the data.
            int64_t pos = round % 5 == 0
                              ? (round % 10 == 0 ? 0 : LAST - travel)
                              : std::uniform_int_distribution<int64_t>(0, LAST - travel)(random);
            // A backward run starts at its upper end and comes down to the position drawn. Of the
            // runs placed at an end, the forward ones thus start at 0 and the backward ones at
            // LAST.
            if (step < 0) pos += travel;
            // The extra element holds 7 in both, so a kernel that writes past n outputs is caught
            // by the comparison.
            std::vector<int16_t> expected(std::size_t(n) + 1, 7), got(std::size_t(n) + 1, 7);
            plain_kernels().interpolate(pcm.data(), pos, step, n, expected.data());
            set->interpolate(pcm.data(), pos, step, n, got.data());
            ASSERT_EQ(got, expected) << set->name << " pos " << pos << " step " << step;
        }
    }
}

TEST(Kernels, EveryLayoutAddsWhatThePlainLoopAdds) {
    std::mt19937 random(16);
    std::uniform_int_distribution<int32_t> level(0, 8191);
    // Earlier sums go beyond 32 bits, so a kernel that adds in 32 bits or loses a carry gives
    // another result.
    std::uniform_int_distribution<int64_t> earlier(-(int64_t{1} << 40), int64_t{1} << 40);
    for (const KernelSet* set : vector_sets()) {
        for (int layout = 0; layout < LAYOUT_COUNT; ++layout) {
            for (int round = 0; round < 50; ++round) {
                const int32_t n = std::uniform_int_distribution<int32_t>(0, 45)(random);
                const std::vector<int16_t> samples = noise(random, std::size_t(n));
                // Up to two values for each frame and two more behind them, which must come
                // through unchanged.
                std::vector<MixValue> expected(2 * std::size_t(n) + 2);
                for (auto& value : expected)
                    value = earlier(random);
                std::vector<MixValue> got = expected;
                // The first round takes the highest level, 8191: with a sample of -32768 the
                // product is -268402688, the largest in size that can occur.
                const int32_t left = round == 0 ? 8191 : level(random), right = level(random);
                plain_kernels().add_run[layout](expected.data(), samples.data(), n, left, right);
                set->add_run[layout](got.data(), samples.data(), n, left, right);
                ASSERT_EQ(got, expected) << set->name << " layout " << layout << " n " << n;
            }
        }
    }
}

// Random voices on random samples, looped forwards, ping-pong or not at all,
// with and without vibrato, at random pitches and pans, for several blocks
// in stereo and mono.
TEST_F(KernelsTest, WholeVoicesRenderTheSameBlocksWithEverySet) {
    std::mt19937 random(17);
    std::vector<PatchSample> samples;
    for (int i = 0; i < 24; ++i) {
        const auto frames =
            static_cast<int32_t>(std::uniform_int_distribution<int>(50, 3000)(random));
        PatchSample sample = sample_of(noise(random, std::size_t(frames)));
        // 0 is no loop, 1 forward, 2 ping-pong. Vibrato goes to every fourth sample, so samples 0,
        // 4 and 8 give it to each kind once.
        const int kind = i % 3;
        // The loop's end lies in the last quarter and so always after its start: 50 frames give a
        // start of 12 and an end from 38 to 49.
        const int32_t from = frames / 4,
                      to = frames - std::uniform_int_distribution<int32_t>(1, frames / 4)(random);
        if (kind > 0) set_loop(sample, from, to, kind == 2);
        if (i % 4 == 0) {
            sample.vib_period = 40;
            sample.vib_depth = 60;
        }
        sample.pan = std::uniform_int_distribution<int>(0, 127)(random);
        samples.push_back(std::move(sample));
    }
    // Drawn once, outside `render`, so that each set plays the same notes.
    std::vector<int32_t> pitches;
    for (std::size_t i = 0; i < samples.size(); ++i)
        pitches.push_back(std::uniform_int_distribution<int32_t>(50000, 3000000)(random));

    const auto render = [&](const KernelSet& set, int32_t encoding) {
        const WithKernels using_set(set);
        output_driver.encoding = encoding;
        // Starting the same voice numbers again brings each rendering back to the beginning of its
        // notes.
        for (std::size_t i = 0; i < samples.size(); ++i)
            start_voice(static_cast<int>(i), samples[i], pitches[i]);
        std::vector<MixValue> blocks;
        // The counts 333, 1 and 17 break the voices off at odd places, so that each following
        // block has to carry on from there.
        for (int32_t count : {4096, 333, 1, 4096, 17, 2048}) {
            play_state.mix_write_pos = mix_buffer.data();
            render_block(count);
            // Only the part of the buffer that this block filled is kept.
            blocks.insert(blocks.end(), mix_buffer.begin(),
                          mix_buffer.begin() + std::ptrdiff_t{count} * output_channels());
        }
        return blocks;
    };
    for (const int32_t encoding : {OUT_SIGNED | OUT_16BIT, OUT_MONO | OUT_SIGNED | OUT_16BIT}) {
        const auto expected = render(plain_kernels(), encoding);
        // The counts add up to 10591 frames, which in mono is 10591 values, so nearly all of them
        // must be other than 0.
        ASSERT_GT(
            std::count_if(expected.begin(), expected.end(), [](MixValue v) { return v != 0; }),
            10000)
            << "the voices sound";
        for (const KernelSet* set : vector_sets())
            EXPECT_EQ(render(*set, encoding), expected) << set->name << " encoding " << encoding;
    }
}
