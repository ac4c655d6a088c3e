// A new song asked for while one plays, through the real sound server: the
// old song's queued sound goes after a short fade and the new one follows
// without dead air, with its patches cached. Prints the delay from the
// request at 22050 and 44100 Hz. Run under with_sound_server.sh.
#include "engine_fixture.h"
#include "sink_recorder.h"
#include "sound_analysis.h"
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

class SongChange : public test::EngineTest {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        EngineTest::SetUp();
    }

    // A note held for `seconds` seconds.
    std::u16string held_note(const std::string& name, int note, int seconds) {
        test::Track track;
        track.note_on(0, 0, note, 127)
            .note_off(static_cast<uint32_t>(480 * seconds), 0, note)
            .end();
        return write_song(name + ".mid", test::smf(0, 240, {track}));
    }

    // Frames recorded so far, from the size of the file parecord writes.
    static std::size_t frames_recorded(const std::filesystem::path& file) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(file, error);
        return error || bytes < 44 ? 0 : (bytes - 44) / 4;
    }
};

TEST_F(SongChange, TheNextSongSoundsSoonAfterTheRequest) {
    const char* sink = std::getenv("QUAVERLY_SINK");
    if (sink == nullptr) GTEST_SKIP() << "needs the sound server of with_sound_server.sh";
    ASSERT_EQ(korv_set_output(u"sdl"), 0);
    const std::u16string first = held_note("first", 45, 20), second = held_note("second", 57, 20);
    for (const int32_t rate : {22050, 44100}) {
        config.Rate = rate;
        config.FreeInstrum = 0; // the patches stay cached from song to song
        ASSERT_EQ(korv_set_configuration(&config), 0);
        test::TempDir recordings;
        const auto recording = recordings.path() / "change.wav";
        test::SinkRecorder recorder(std::string(sink) + ".monitor", recording);
        ASSERT_TRUE(recorder.started());
        std::this_thread::sleep_for(500ms);
        window.clear();
        korv_play(first.c_str());
        ASSERT_TRUE(window.wait_for(NOTIFY_CURRENT_TIME, 2, 10s)) << "the first song does not play";

        const std::size_t asked_at = frames_recorded(recording);
        korv_play(second.c_str());
        ASSERT_TRUE(window.wait_for(NOTIFY_PLAYING, 2, 10s)) << "the second song does not start";
        std::this_thread::sleep_for(1s);
        korv_stop();
        ASSERT_TRUE(wait_until_idle(10s));
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(recorder.stop());

        const auto wav = test::read_wav(recording);
        ASSERT_TRUE(wav);
        const test::Channel left =
            test::first_channel(wav->samples_16(), wav->channels, static_cast<int>(wav->rate));
        // The second song's note is an octave above the first's (the test
        // patch sounds 2500 and 5000 Hz): the second starts where the first
        // tenth of a second of its pitch begins (scanned in steps of 1 ms,
        // which also count the silent milliseconds).
        const auto tenth = static_cast<std::size_t>(left.rate / 10), step = tenth / 100;
        std::size_t onset = 0, silent = 0;
        for (std::size_t at = asked_at; at + tenth <= left.values.size(); at += step) {
            if (test::level(left, at, at + step) < 0.005) ++silent;
            if (test::level(left, at, at + tenth) > 0.02 &&
                std::abs(test::pitch(left, at, at + tenth) - 5000.0) < 50.0) {
                onset = at;
                break;
            }
        }
        ASSERT_GT(onset, 0u) << "the second song is not heard";
        // The request's place in the recording is taken from the file's size,
        // which parecord writes a little late: the delay is an upper bound.
        const double delay = double(onset - asked_at) / left.rate;
        const double silence = double(silent) / 1000.0;
        std::printf("at %d Hz: the second song sounds %.0f ms after the request (at most), "
                    "after %.0f ms of silence\n",
                    rate, 1000 * delay, 1000 * silence);
        // The delay is a figure to read, not to hold a busy machine to; the
        // silence between the songs is the fault this guards (a third of a
        // second and more while the old song's queue played out).
        EXPECT_LT(silence, 0.15) << rate;
    }
}

} // namespace
