// Hand-built samples and voices for driving the synthesis code directly.
#pragma once

#include "core/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace test {

// A sample holding `frames`, recorded at 44100 Hz with its root at 440 Hz, so
// that a 440 Hz voice at output rate 44100 steps one frame per sample. No
// loop, no envelope, centred, gain 1.
korv::PatchSample sample_of(const std::vector<int16_t>& frames);
// Frames 0, step, 2 step, ...
std::vector<int16_t> ramp(int32_t count, int32_t step);
// Sets the loop (in frames) and the looped flag, plus the ping-pong flag.
void set_loop(korv::PatchSample& sample, int32_t from, int32_t to, bool pingpong = false);

// Starts voice `number` on `sample` at `pitch` (mHz) as the play loop does,
// for key 69 at velocity 127 on channel 0.
korv::VoiceState& start_voice(int number, const korv::PatchSample& sample, int32_t pitch = 440000);

// The voice's next `count` output samples, as many as it hands back.
std::vector<int16_t> resample(korv::VoiceState& voice, int32_t count);

// Output rate 44100 stereo, 32 voices, amplification 100, every voice idle,
// every channel reset, the play state at the start of the buffer; notes
// reported to the control interface are recorded.
class SynthTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Voice numbers passed to report_note, in order.
    static std::vector<int> reported;
};

} // namespace test
