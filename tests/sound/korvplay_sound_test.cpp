// Plays a one-note song with korvplay through the sound server, pausing and
// resuming it with the space key on korvplay's terminal, and checks the
// recording of the server's sink. Run under with_sound_server.sh.
#include "patch_builder.h"
#include "sink_recorder.h"
#include "smf_builder.h"
#include "sound_analysis.h"
#include "temp_dir.h"
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int RATE = test::SinkRecorder::RATE;
constexpr double NOTE_HZ = 440.0; // note 69

// A looped 1000 Hz sine recorded at 44100 Hz: 441 frames hold 10 cycles.
std::string sine_patch() {
    test::PatchSampleSpec sample;
    std::vector<int> frames(441);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int>(
            std::lround(16000 * std::sin(2 * std::numbers::pi * 10 * double(i) / 441)));
    sample.data = test::pcm16(frames);
    sample.loop_end = static_cast<uint32_t>(sample.data.size());
    sample.mode = korv::MODE_16BIT | korv::MODE_LOOPING;
    sample.key_root = 1000000;
    return test::patch_file(test::PatchSpec{.samples = {sample}});
}

// Note 69 held for four seconds (division 240 at 120 bpm: 480 ticks a second).
std::string one_note_song() {
    test::Track track;
    track.note_on(0, 0, 69, 127).note_off(4 * 480, 0, 69).end();
    return test::smf(0, 240, {track});
}

// Runs korvplay on a terminal of its own, playing through the test's sound
// server whatever output the caller's environment names; the caller types on
// `terminal`.
pid_t start_korvplay(int& terminal, const std::vector<std::string>& arguments) {
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        setenv("KORV_OUTPUT", "sdl", 1);
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        std::vector<char*> argv{const_cast<char*>(KORVPLAY)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KORVPLAY, argv.data());
        _exit(127);
    }
    return pid;
}

// Korvplay's terminal: reads what it shows, so that it never blocks on its
// progress line, and looks for a text in it.
class KorvplayTerminal {
public:
    explicit KorvplayTerminal(int fd) : fd_(fd) {}
    ~KorvplayTerminal() { close(fd_); }
    KorvplayTerminal(const KorvplayTerminal&) = delete;
    KorvplayTerminal& operator=(const KorvplayTerminal&) = delete;

    bool type(char key) { return write(fd_, &key, 1) == 1; }

    // Reads for up to `wait`; false once the terminal has closed.
    bool read_for(Clock::duration wait) {
        pollfd ready{fd_, POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        if (poll(&ready, 1, static_cast<int>(ms)) <= 0) return true;
        char bytes[256];
        const ssize_t n = read(fd_, bytes, sizeof bytes);
        if (n <= 0) return false;
        shown_.append(bytes, static_cast<std::size_t>(n));
        return true;
    }

    // Reads until `text` has been shown; false when it was not within `limit`.
    bool wait_for(const std::string& text, Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (shown_.find(text) == std::string::npos) {
            if (Clock::now() >= deadline || !read_for(50ms)) return false;
        }
        return true;
    }

    const std::string& shown() const { return shown_; }

private:
    int fd_;
    std::string shown_;
};

// Waits for the process to end, reading its terminal meanwhile; kills it
// after `limit`. Its wait status, or none when it had to be killed.
std::optional<int> wait_for_exit(pid_t pid, KorvplayTerminal& terminal, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        if (!terminal.read_for(50ms)) std::this_thread::sleep_for(20ms);
    }
    return status;
}

} // namespace

TEST(KorvplaySound, ANoteArrivesWithItsPitchAndPauseIsSilent) {
    const char* sink = std::getenv("QUAVERLY_SINK");
    if (sink == nullptr) GTEST_SKIP() << "needs the sound server of with_sound_server.sh";
    test::TempDir dir;
    dir.write("sine.pat", sine_patch());
    const std::string cfg = dir.write("sine.cfg", "bank 0\n0 sine.pat\n");
    const std::string song = dir.write("note.mid", one_note_song());
    const auto recording = dir.path() / "recording.wav";

    test::SinkRecorder recorder(std::string(sink) + ".monitor", recording);
    ASSERT_TRUE(recorder.started());
    ASSERT_TRUE(recorder.wait_for_sound(20s)) << "the recorder hears nothing";
    int fd = -1;
    const pid_t korvplay =
        start_korvplay(fd, {"-c", cfg, "-r", "44100", "-b", "8", "-A", "100", song});
    ASSERT_GT(korvplay, 0);
    KorvplayTerminal terminal(fd);
    // Two seconds of the song are written, so more than one has been heard.
    const bool playing = terminal.wait_for("0:02 / ", 30s);
    EXPECT_TRUE(playing) << "korvplay shows: " << terminal.shown();
    ASSERT_TRUE(terminal.type(' ')); // pause
    const auto paused = Clock::now();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(terminal.type(' ')); // resume
    const std::chrono::duration<double> pause_length = Clock::now() - paused;
    const std::optional<int> status = wait_for_exit(korvplay, terminal, 60s);
    ASSERT_TRUE(recorder.wait_for_more(0.3, 20s)) << "the last sound reaches the recorder";
    ASSERT_TRUE(recorder.stop());
    ASSERT_TRUE(playing);
    ASSERT_TRUE(status) << "korvplay did not end; it shows: " << terminal.shown();
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    const auto wav = test::read_wav(recording);
    ASSERT_TRUE(wav);
    const auto left = test::first_channel(wav->samples_16(), wav->channels, RATE);
    const auto window = static_cast<std::size_t>(0.01 * RATE);
    const auto heard = test::split_at_pause(left, window, 0.02);
    ASSERT_TRUE(heard) << "sound, the pause, sound again";
    test::expect_dropouts_only(*heard);
    EXPECT_NEAR(heard->sound_seconds, 4.0, 0.4);
    EXPECT_NEAR(heard->pause.seconds(RATE), pause_length.count(), 0.3);
    const std::size_t margin = 5 * window;
    for (const test::Span& run : heard->sound)
        if (run.to - run.from > 4 * margin) {
            EXPECT_GT(test::level(left, run.from + margin, run.to - margin), 0.05);
        }
    for (const test::Span& part : {heard->before, heard->after})
        EXPECT_NEAR(test::pitch(left, part.from + margin, part.to - margin), NOTE_HZ, 2.0);
    const test::Span& pause = heard->pause;
    EXPECT_LT(test::level(left, pause.from + 2 * margin, pause.to - 2 * margin), 0.001);
}
