/*
 * Builds looped or plain samples in memory and plays them through single voices, with no patch
 * file or song behind them. The fixture puts the shared synth state back to fixed values before a
 * test; start_voice then fills one slot of the global voice array, and resample pulls output from
 * it.
 */
#include "synth_test_support.h"

#include "core/control.h"
#include "core/output_driver.h"
#include "core/settings.h"
#include "synth/envelope.h"
#include "synth/play_state.h"
#include "synth/resample.h"
#include "synth/voice.h"

#include <algorithm>

using namespace korv;

namespace test {

std::vector<int> SynthTest::reported;

PatchSample sample_of(const std::vector<int16_t>& frames) {
    PatchSample sample;
    // Lengths and loop points carry 12 fraction bits, so 100 frames become 409600.
    sample.length = static_cast<int32_t>(frames.size()) << 12;
    sample.rate_hz = 44100;
    sample.key_low = 0;
    sample.key_high = 12543854;
    sample.key_root = 440000;
    sample.pcm = SampleFrames(static_cast<int32_t>(frames.size()));
    std::copy(frames.begin(), frames.end(), sample.pcm.data());
    return sample;
}

std::vector<int16_t> ramp(int32_t count, int32_t step) {
    std::vector<int16_t> frames(static_cast<std::size_t>(count));
    // Values past 32767 do not fit a frame, so count times step has to stay within that.
    for (int32_t i = 0; i < count; ++i)
        frames[static_cast<std::size_t>(i)] = static_cast<int16_t>(i * step);
    return frames;
}

void set_loop(PatchSample& sample, int32_t from, int32_t to, bool pingpong) {
    sample.loop_from = from << 12;
    sample.loop_to = to << 12;
    // Flags are added, not replaced: a later call without pingpong leaves an earlier ping-pong
    // flag set.
    sample.mode_bits |= MODE_LOOPING | (pingpong ? MODE_PINGPONG : 0);
}

VoiceState& start_voice(int number, const PatchSample& sample, int32_t pitch) {
    VoiceState& voice = voices[static_cast<std::size_t>(number)];
    voice_start(voice, sample, SongEvent{0, 0, NoteOn, 69, 127}, pitch);
    return voice;
}

std::vector<int16_t> resample(VoiceState& voice, int32_t count) {
    const int16_t* samples = voice_resample(voice, count);
    return {samples, samples + count};
}

void SynthTest::SetUp() {
    control_prepare();
    control.report_note = [](int voice) { reported.push_back(voice); };
    // The list is static, which lets the captureless lambda reach it, so it outlives a test and is
    // emptied here.
    reported.clear();
    set_output_rate(44100);
    output_driver.encoding = OUT_SIGNED | OUT_16BIT;
    settings.voices = 32;
    settings.amplification = 100;
    master_gain_update();
    voices.fill(VoiceState{});
    channels.fill(ChannelState{});
    play_state = PlayState{};
}

void SynthTest::TearDown() {
    control_prepare();
}

} // namespace test
