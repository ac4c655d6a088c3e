// Plays a tone through the sound server with the output driver on the sdl
// backend, records the server's sink, and checks what arrived. Run under
// with_sound_server.sh, which provides the server and QUAVERLY_SINK.
#include "output/wave_output.h"

#include "core/output_driver.h"
#include "platform/wave_out.h"
#include "sink_recorder.h"
#include "sound_analysis.h"
#include "temp_dir.h"
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using korv::output_driver;

namespace {

constexpr int RATE = test::SinkRecorder::RATE;
constexpr double TONE_HZ = 440.0;
constexpr double TONE_AMPLITUDE = 0.3;
constexpr int TONE_BLOCKS = 33; // 3.07 s
constexpr double TONE_SECONDS = TONE_BLOCKS * 4096.0 / RATE;
constexpr double WINDOW_SECONDS = 0.01;

// Consecutive blocks of a continuous stereo tone in mix units.
class Tone {
public:
    const std::vector<korv::MixValue>& next_block() {
        for (std::size_t frame = 0; frame < 4096; ++frame, ++position_) {
            const double phase =
                2.0 * std::numbers::pi * TONE_HZ * static_cast<double>(position_) / RATE;
            const auto sample =
                static_cast<korv::MixValue>(std::lround(TONE_AMPLITUDE * 32767 * std::sin(phase)));
            block_[2 * frame] = block_[2 * frame + 1] = sample * 8192;
        }
        return block_;
    }

private:
    std::vector<korv::MixValue> block_ = std::vector<korv::MixValue>(std::size_t{2} * 4096);
    int64_t position_ = 0;
};

class RealSound : public ::testing::Test {
protected:
    void SetUp() override {
        const char* sink = std::getenv("QUAVERLY_SINK");
        if (sink == nullptr) GTEST_SKIP() << "needs the sound server of with_sound_server.sh";
        monitor = std::string(sink) + ".monitor";
        // This server's sink only, whatever output the caller's environment names.
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        korv::output_install();
        output_driver.rate = RATE;
        output_driver.encoding = korv::OUT_SIGNED | korv::OUT_16BIT;
        output_driver.buffer_count = 4;
        ASSERT_TRUE(platform::wave_out_select("sdl"));
    }

    void TearDown() override {
        if (output_driver.device_open) output_driver.close();
    }

    std::string monitor;
    test::TempDir folder;
};

TEST_F(RealSound, ToneArrivesAtItsLevelLengthAndPitchAndPauseIsSilent) {
    const auto recording = folder.path() / "recording.wav";
    test::SinkRecorder recorder(monitor, recording);
    ASSERT_TRUE(recorder.started());
    ASSERT_TRUE(recorder.wait_for_sound(20s)) << "the recorder hears nothing";

    ASSERT_EQ(output_driver.open(), 0);
    std::atomic<int> failures{0};
    std::atomic<int> written{0};
    std::thread player([&] {
        Tone tone;
        for (int b = 0; b < TONE_BLOCKS; ++b, ++written)
            if (output_driver.write(tone.next_block().data(), 4096) != 0) ++failures;
        output_driver.drain();
    });
    // Writing waits for the device, so 12 blocks written means that the
    // first of them have played.
    const auto deadline = Clock::now() + 20s;
    while (written < 12 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_GE(written, 12) << "the device does not take the tone";
    korv::set_device_paused(true);
    const auto paused = Clock::now();
    std::this_thread::sleep_for(1000ms);
    korv::set_device_paused(false);
    const std::chrono::duration<double> pause_length = Clock::now() - paused;
    player.join();
    output_driver.close();
    ASSERT_TRUE(recorder.wait_for_more(0.3, 20s)) << "the last sound reaches the recorder";
    ASSERT_TRUE(recorder.stop());
    EXPECT_EQ(failures, 0);

    const auto wav = test::read_wav(recording);
    ASSERT_TRUE(wav);
    ASSERT_EQ(wav->rate, static_cast<uint32_t>(RATE));
    const auto left = test::first_channel(wav->samples_16(), wav->channels, RATE);
    const auto window = static_cast<std::size_t>(WINDOW_SECONDS * RATE);
    const auto heard = test::split_at_pause(left, window, 0.05);
    ASSERT_TRUE(heard) << "sound, the pause, sound again";
    test::expect_dropouts_only(*heard);

    // Each run may lose up to a whole window at each edge; a lost end of the
    // song takes more than the margin below.
    const double edges = 2.0 * static_cast<double>(heard->sound.size()) * WINDOW_SECONDS;
    EXPECT_GT(heard->sound_seconds, TONE_SECONDS - edges + 0.01);
    EXPECT_LT(heard->sound_seconds, TONE_SECONDS + 0.1);
    EXPECT_NEAR(heard->pause.seconds(RATE), pause_length.count(), 0.2);
    EXPECT_GT(heard->after.seconds(RATE), 1.0) << "resume brought the sound back";

    const std::size_t margin = 5 * window;
    for (const test::Span& run : heard->sound)
        if (run.to - run.from > 4 * margin) {
            EXPECT_NEAR(test::level(left, run.from + margin, run.to - margin),
                        TONE_AMPLITUDE / std::numbers::sqrt2, 0.02);
        }
    for (const test::Span& part : {heard->before, heard->after})
        EXPECT_NEAR(test::pitch(left, part.from + margin, part.to - margin), TONE_HZ, 2.0);
    const test::Span& pause = heard->pause;
    EXPECT_LT(test::level(left, pause.from + 2 * margin, pause.to - 2 * margin), 0.001);
}

// The server goes away while a song plays: the device hands no more
// buffers back, and writing ends with a failure instead of waiting for ever.
TEST_F(RealSound, SongEndsWhenTheSoundServerGoesAway) {
    const char* server = std::getenv("QUAVERLY_SOUND_SERVER_PID");
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(output_driver.open(), 0);
    Tone tone;
    for (int b = 0; b < 8; ++b)
        ASSERT_EQ(output_driver.write(tone.next_block().data(), 4096), 0);
    ASSERT_EQ(kill(static_cast<pid_t>(std::atoll(server)), SIGKILL), 0);
    const auto start = Clock::now();
    int result = 0;
    for (int b = 0; b < 200 && result == 0; ++b)
        result = output_driver.write(tone.next_block().data(), 4096);
    EXPECT_EQ(result, -1);
    EXPECT_LT(Clock::now() - start, 15s);
    output_driver.drain();
    output_driver.close();
}

} // namespace
