// Short notes rendered through the whole synthesis path, kept as exact
// hashes of the mixed blocks. The arithmetic is integer apart from the gains
// and the vibrato and tremolo factors, which are computed in double without
// contraction, so any change in a hash is a real change in the output.
#include "synth_test_support.h"

#include "core/output_driver.h"
#include "core/settings.h"
#include "synth/envelope.h"
#include "synth/mix.h"
#include "synth/play_state.h"
#include "synth/resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

using namespace korv;
using namespace test;

namespace {

constexpr int32_t BLOCKS = 12;
// In frames. Twelve blocks are 8400 frames, about 0.38 s at the fixture's rate of 22050.
constexpr int32_t BLOCK = 700;
// Blocks count from 0, so no block matches it.
constexpr int NEVER = -1;

// A parabolic wave of `period` frames with a quieter sawtooth at three times
// its frequency: a tone with overtones from integer arithmetic only.
std::vector<int16_t> tone(int32_t frames, int32_t period) {
    // `period` must be at least 2, or `half` is 0 and divides. The two parts reach 12000 and 2000,
    // so their sum fits 16 bits. With period 100, frame 25 is the peak of the parabola: 4 * 12000
    // * 25 * 25 / 2500 = 12000, plus 3000 - 2000 from the sawtooth, gives 13000.
    std::vector<int16_t> data(static_cast<std::size_t>(frames));
    const int32_t half = period / 2;
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t t = i % period;
        const int32_t h = t % half;
        int32_t value = 4 * 12000 * h * (half - h) / (half * half);
        if (t >= half) value = -value;
        value += (3 * t * 4000 / period) % 4000 - 2000;
        data[static_cast<std::size_t>(i)] = static_cast<int16_t>(value);
    }
    return data;
}

// Attack to 240, decay to 200, sustain at 180; release to 100, 20, 0.
void add_envelope(PatchSample& sample) {
    const int32_t levels[] = {240, 200, 180, 100, 20, 0};
    const int32_t steps[] = {60000000, 9000000, 4000000, 7000000, 5000000, 3000000};
    sample.mode_bits |= MODE_ENVELOPE | MODE_SUSTAIN;
    for (int stage = 0; stage < 6; ++stage) {
        sample.env_level[stage] = levels[stage] << 22;
        sample.env_step[stage] = steps[stage];
    }
}

// `prepare` shapes a fresh sample before its voice starts. The block numbers name the block before
// which the key is released or the pitch is bent.
struct Golden {
    const char* name;
    void (*prepare)(PatchSample& sample);
    int32_t pitch;
    int32_t pan;
    int release_block;
    int bend_block;
    uint64_t hash;
};

const Golden GOLDENS[] = {
    {"unlooped", [](PatchSample&) {}, 523251, 40, NEVER, NEVER, 0x7547b3bdd9d5b891},
    {"forward loop with envelope",
     [](PatchSample& s) {
         set_loop(s, 2000, 5000);
         // The low bits put the loop's end between two frames: in the 12-bit fractions of a sample
         // position, 0x300 is 768 / 4096 = 0.1875 of a frame.
         s.loop_to |= 0x300;
         add_envelope(s);
     },
     329628, 64, 6, NEVER, 0xa37e32ee1c9232b1},
    {"ping-pong loop with envelope",
     [](PatchSample& s) {
         set_loop(s, 1000, 3000, true);
         s.loop_from |= 0xa00;
         add_envelope(s);
     },
     783991, 100, 8, NEVER, 0xf58a3c440d51a67b},
    {"forward loop with vibrato and a bend",
     [](PatchSample& s) {
         set_loop(s, 2000, 5000);
         add_envelope(s);
         s.vib_period = 33;
         s.vib_depth = 90;
         s.vib_sweep_step = 2500;
     },
     440000, 2, 9, 4, 0x91b9f81d4bef112e},
    {"ping-pong loop with vibrato and tremolo",
     [](PatchSample& s) {
         set_loop(s, 1500, 2500, true);
         add_envelope(s);
         s.vib_period = 20;
         s.vib_depth = 160;
         s.trem_phase_step = 140;
         s.trem_sweep_step = 900;
         s.trem_depth = 120;
     },
     261626, 125, 10, NEVER, 0xd676b6400cb62efe},
    {"pre-resampled drum", [](PatchSample& s) { s.rate_hz = 0; }, 0, 70, NEVER, NEVER,
     0x918c984a8a113b25},
};

uint64_t fnv1a(uint64_t hash, MixValue value) {
    // Unsigned, so that negative values shift in zeros. Bytes are taken from the lowest up, which
    // makes the hash independent of the machine's byte order.
    const auto bits = static_cast<uint64_t>(value);
    for (int byte = 0; byte < 8; ++byte) {
        hash ^= (bits >> (8 * byte)) & 0xff;
        hash *= 0x100000001b3;
    }
    return hash;
}

class GoldenTest : public SynthTest {
protected:
    void SetUp() override {
        SynthTest::SetUp();
        // Rate and amplification go into every hash below; changing either one calls for new
        // hashes.
        set_output_rate(22050);
        settings.amplification = 70;
        master_gain_update();
    }
};

} // namespace

TEST_F(GoldenTest, ShortNotesRenderExactly) {
    for (const Golden& golden : GOLDENS) {
        PatchSample sample = sample_of(tone(6000, 100));
        golden.prepare(sample);
        sample.pan = static_cast<uint8_t>(golden.pan);
        // Each case starts from clean channels and play state. Otherwise the bend of one case
        // would carry over into the next.
        channels.fill(ChannelState{});
        play_state = PlayState{};
        VoiceState& voice = start_voice(7, sample, golden.pitch);
        uint64_t hash = 0xcbf29ce484222325;
        int64_t loudness = 0;
        for (int block = 0; block < BLOCKS; ++block) {
            // Release and bend come before the block is rendered: release_block 6 means that
            // blocks 0 to 5, or 4200 frames, play with the key down.
            if (block == golden.release_block) voice_release(voice);
            if (block == golden.bend_block) {
                // 3000 above 8192, the centre of a MIDI pitch bend.
                channels[0].bend = 8192 + 3000;
                // Clears the ratio that belonged to the earlier bend before the pitch is worked
                // out again.
                channels[0].bend_ratio = 0.0;
                voice_update_pitch(voice);
            }
            // Each block is written from the start of the buffer, where the hash below reads it.
            play_state.mix_write_pos = mix_buffer.data();
            render_block(BLOCK);
            // Two values for each frame: the blocks are stereo.
            for (int32_t i = 0; i < 2 * BLOCK; ++i) {
                hash = fnv1a(hash, mix_buffer[static_cast<std::size_t>(i)]);
                loudness += mix_buffer[static_cast<std::size_t>(i)] != 0;
            }
        }
        // Counts the values that are not 0, so a silent rendering fails even if its hash were the
        // one in the table.
        EXPECT_GT(loudness, 0) << golden.name;
        // The message shows the hash that was computed, in the form the table uses.
        EXPECT_EQ(hash, golden.hash) << golden.name << std::hex << ": 0x" << hash;
    }
}
