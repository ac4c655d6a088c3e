// The sound server goes away while a song plays: the engine ends the song
// within seconds and says so, fails the next song at once while no server
// runs, and plays again once a server is back, all through its exports.
// Run under with_sound_server.sh.
#include "engine_fixture.h"
#include "sink_recorder.h"
#include "sound_analysis.h"
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class ServerLoss : public test::EngineTest {
protected:
    void SetUp() override {
        // Only the server of this test may play: no other sound system SDL
        // could fall back on while it is gone.
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        if (restarted_ > 0) kill(restarted_, SIGTERM);
    }

    // Waits for the end of the song, by its end or a device error; the
    // notification that came, or 0.
    uint32_t wait_for_the_end(Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            for (const uint32_t message : window.messages())
                if (message == NOTIFY_ENDED || message == NOTIFY_DEVICE_ERROR) return message;
            std::this_thread::sleep_for(10ms);
        }
        return 0;
    }

    // Starts a server in the place of the lost one.
    bool restart_server(const char* script) {
        const std::string command = std::string("'") + script + "' --again";
        std::FILE* output = popen(command.c_str(), "r");
        if (output == nullptr) return false;
        long pid = 0;
        const bool read = std::fscanf(output, "%ld", &pid) == 1;
        return pclose(output) == 0 && read && (restarted_ = static_cast<pid_t>(pid)) > 0;
    }

    pid_t restarted_ = -1;
};

TEST_F(ServerLoss, TheSongEndsAndTheNextPlaysOnceAServerIsBack) {
    const char* server = std::getenv("QUAVERLY_SOUND_SERVER_PID");
    const char* script = std::getenv("QUAVERLY_SOUND_SERVER_SCRIPT");
    const char* sink = std::getenv("QUAVERLY_SINK");
    if (server == nullptr || script == nullptr || sink == nullptr)
        GTEST_SKIP() << "needs the sound server of with_sound_server.sh";
    ASSERT_EQ(korv_set_output(u"sdl"), 0);
    korv_play(song_file("long", 60).c_str());
    ASSERT_TRUE(window.wait_for(NOTIFY_CURRENT_TIME, 1, 10s)) << "the song does not play";

    ASSERT_EQ(kill(static_cast<pid_t>(std::atoll(server)), SIGKILL), 0);
    const auto lost = Clock::now();
    const uint32_t end = wait_for_the_end(15s);
    const double seconds = std::chrono::duration<double>(Clock::now() - lost).count();
    EXPECT_TRUE(end == NOTIFY_DEVICE_ERROR || end == NOTIFY_ENDED)
        << "no end after " << seconds << " s";
    EXPECT_LT(seconds, 8.0);
    EXPECT_TRUE(wait_until_idle(5s));
    std::printf("the song ended %.1f s after the server went away (%s)\n", seconds,
                end == NOTIFY_DEVICE_ERROR ? "device error" : "end");

    // Without a server the next song fails at once.
    window.clear();
    korv_play(song_file("nowhere", 3).c_str());
    EXPECT_TRUE(window.wait_for(NOTIFY_DEVICE_ERROR, 1, 10s));
    EXPECT_TRUE(wait_until_idle(5s));

    // With a new server, the next song is heard.
    ASSERT_TRUE(restart_server(script));
    test::TempDir recordings;
    const auto recording = recordings.path() / "back.wav";
    test::SinkRecorder recorder(std::string(sink) + ".monitor", recording);
    ASSERT_TRUE(recorder.started());
    ASSERT_TRUE(recorder.wait_for_sound(20s)) << "the new server's sink plays nothing";
    window.clear();
    korv_play(song_file("back", 3).c_str());
    EXPECT_EQ(wait_for_the_end(20s), static_cast<uint32_t>(NOTIFY_ENDED));
    EXPECT_TRUE(wait_until_idle(5s));
    ASSERT_TRUE(recorder.stop());
    const std::optional<test::WavFile> wav = test::read_wav(recording);
    ASSERT_TRUE(wav.has_value());
    const test::Channel left =
        test::first_channel(wav->samples_16(), wav->channels, static_cast<int>(wav->rate));
    double heard = 0;
    for (const test::Span& span : test::sounding_spans(left, left.rate / 20, 0.02))
        heard += span.seconds(left.rate);
    EXPECT_GT(heard, 2.0) << "seconds of sound recorded";
}

} // namespace
