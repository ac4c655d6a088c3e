// Every song of the MIDI corpus, cut short at a dozen points and with bytes
// flipped at random, played by korvplay into a WAV stream: each run must end
// cleanly, either played (whole 16-bit stereo frames behind a WAV header)
// or refused with the reader's message, and never with a crash, a sanitizer
// report or a hang. The patches are the freepats set of the default
// configuration.
//
// A flipped byte in a delta time can make a song hours long, which renders
// for minutes under the sanitizers. A run whose sound keeps coming is alive:
// after twelve minutes of sound (more than any song of the corpus lasts) it
// is stopped and counts as played. A hang is a run that produces nothing for
// a minute.
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto SILENCE_LIMIT = std::chrono::seconds(60);
constexpr uint64_t WAV_HEADER_BYTES = 44;
constexpr uint64_t FRAME_BYTES = 4; // 16-bit stereo
constexpr uint64_t SOUND_LIMIT_BYTES = uint64_t{12} * 60 * 22050 * FRAME_BYTES;
constexpr uint32_t SEED = 20240601;
constexpr int FLIPPED_VARIANTS = 8;

struct Variant {
    std::string name;
    std::string bytes;
};

// A dozen cuts: inside and at the end of the header chunk, just after the
// first track header, and at sevenths of the file.
std::vector<Variant> cut_variants(const std::string& song) {
    std::vector<std::size_t> points = {0, 4, 8, 13, 14, 22};
    for (std::size_t seventh = 1; seventh <= 6; ++seventh)
        points.push_back(song.size() * seventh / 7);
    std::vector<Variant> variants;
    for (const std::size_t point : points)
        if (point < song.size())
            variants.push_back({"cut at " + std::to_string(point), song.substr(0, point)});
    return variants;
}

// Variants with 1, 2, 4 ... 128 bytes changed at random places. The raw
// output of the generator is used, which is the same on every platform.
std::vector<Variant> flipped_variants(const std::string& song, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Variant> variants;
    for (int v = 0; v < FLIPPED_VARIANTS; ++v) {
        Variant variant{"", song};
        const int flips = 1 << v;
        for (int f = 0; f < flips; ++f) {
            const std::size_t at = random() % song.size();
            variant.bytes[at] = static_cast<char>(variant.bytes[at] ^ (1 + random() % 255));
        }
        variant.name = std::to_string(flips) + " bytes flipped (seed " + std::to_string(seed) + ")";
        variants.push_back(std::move(variant));
    }
    return variants;
}

struct Outcome {
    enum End { Exited, Signalled, StoppedPlaying, Hung } end = Hung;
    int status = -1;         // exit status, or the signal
    std::string header;      // the first bytes of the WAV stream
    uint64_t data_bytes = 0; // sound after the header
    std::string err;
};

pid_t spawn_korvplay(const std::vector<std::string>& arguments, int stdout_fd,
                     const fs::path& err_file) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, stdout_fd, 1);
    posix_spawn_file_actions_addopen(&files, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> args = {KORVPLAY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, KORVPLAY, &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Waits up to `limit` for the process to end.
bool wait_for_exit(pid_t pid, int& status, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) return false;
        poll(nullptr, 0, 5);
    }
    return true;
}

// Reads the WAV stream until korvplay closes it, the sound limit is passed
// or nothing has come for the silence limit.
enum class StreamEnd { Closed, SoundLimit, Silent };
StreamEnd read_stream(int fd, Outcome& outcome) {
    uint64_t received = 0;
    auto last_progress = Clock::now();
    StreamEnd end = StreamEnd::Silent;
    while (Clock::now() - last_progress <= SILENCE_LIMIT) {
        pollfd sound{fd, POLLIN, 0};
        if (poll(&sound, 1, 100) <= 0) continue;
        char chunk[65536];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            end = StreamEnd::Closed;
            break;
        }
        const auto bytes = static_cast<std::size_t>(n);
        if (outcome.header.size() < WAV_HEADER_BYTES)
            outcome.header.append(
                chunk, std::min<std::size_t>(bytes, WAV_HEADER_BYTES - outcome.header.size()));
        received += bytes;
        last_progress = Clock::now();
        if (received > WAV_HEADER_BYTES + SOUND_LIMIT_BYTES) {
            end = StreamEnd::SoundLimit;
            break;
        }
    }
    outcome.data_bytes = received > WAV_HEADER_BYTES ? received - WAV_HEADER_BYTES : 0;
    return end;
}

// Plays `song` with korvplay, its WAV output on a pipe that this side reads.
Outcome play(const std::string& song, const fs::path& err_file) {
    Outcome outcome;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return outcome;
    const pid_t pid = spawn_korvplay({"-o", "/dev/stdout", song}, pipe_fds[1], err_file);
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return outcome;
    }
    const StreamEnd end = read_stream(pipe_fds[0], outcome);
    close(pipe_fds[0]);
    int status = 0;
    if (end == StreamEnd::Closed && wait_for_exit(pid, status, SILENCE_LIMIT)) {
        outcome.end = WIFEXITED(status) ? Outcome::Exited : Outcome::Signalled;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
    } else {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        if (end == StreamEnd::SoundLimit) outcome.end = Outcome::StoppedPlaying;
    }
    outcome.err = test::read_file(err_file);
    return outcome;
}

uint16_t le16_at(const std::string& bytes, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// The WAV header of 16-bit stereo PCM that korvplay writes.
bool is_sound_header(const std::string& header) {
    return header.size() == WAV_HEADER_BYTES && header.compare(0, 4, "RIFF") == 0 &&
           header.compare(8, 8, "WAVEfmt ") == 0 && le16_at(header, 20) == 1 &&
           le16_at(header, 22) == 2 && le16_at(header, 34) == 16 &&
           header.compare(36, 4, "data") == 0;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The message with which the reader refuses a file, or with which it steps
// over a bad event (korvplay quotes the first error it saw), as korvplay
// prints it: "korvplay: PATH: REASON".
bool is_reader_refusal(const std::string& err, const std::string& path) {
    const std::string lead = "korvplay: " + path + ": ";
    if (!starts_with(err, lead) || err.back() != '\n' ||
        std::count(err.begin(), err.end(), '\n') != 1)
        return false;
    // The reason is said once: the engine's message without the file name.
    const std::string text = err.substr(lead.size(), err.size() - lead.size() - 1);
    if (starts_with(text, "*** Can't happen: status 0x07, channel 0x0")) return true;
    for (const char* refusal :
         {"Not a MIDI file!", "Can't read track header.", "Corrupt MIDI file.",
          "read_midi_event: the file ends inside an event", "skip", "too many events"})
        if (text == refusal) return true;
    return starts_with(text, "Unknown MIDI file format ");
}

bool mentions_sanitizer(const std::string& err) {
    return err.find("Sanitizer") != std::string::npos ||
           err.find("runtime error:") != std::string::npos;
}

std::vector<std::string> corpus_songs() {
    std::vector<std::string> songs;
    for (const auto& entry : fs::directory_iterator(test::data_dir() / "midi"))
        if (entry.path().extension() == ".mid") songs.push_back(entry.path().filename().string());
    std::sort(songs.begin(), songs.end());
    return songs;
}

class HostileCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileCorpus, EveryVariantPlaysOrIsRefusedCleanly) {
    if (!fs::exists("/etc/timidity/freepats.cfg")) GTEST_SKIP() << "freepats is not installed";
    const std::string song = test::read_file(test::data_dir() / "midi" / GetParam());
    ASSERT_FALSE(song.empty());
    std::vector<Variant> variants = cut_variants(song);
    for (Variant& v : flipped_variants(song, SEED + static_cast<uint32_t>(song.size())))
        variants.push_back(std::move(v));

    test::TempDir dir;
    int played = 0, refused = 0, stopped = 0;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(GetParam() + ", " + variant.name);
        const std::string path = dir.write("variant.mid", variant.bytes);
        const Outcome run = play(path, dir.path() / "err");
        ASSERT_NE(run.end, Outcome::Hung) << "no sound and no end for a minute; its messages:\n"
                                          << run.err;
        EXPECT_FALSE(mentions_sanitizer(run.err)) << run.err;
        ASSERT_NE(run.end, Outcome::Signalled) << "signal " << run.status << "\n" << run.err;
        EXPECT_TRUE(is_sound_header(run.header));
        if (run.end == Outcome::StoppedPlaying) {
            ++stopped;
        } else if (run.status == 0) {
            EXPECT_EQ(run.data_bytes % FRAME_BYTES, 0u);
            ++played;
        } else {
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(is_reader_refusal(run.err, path)) << run.err;
            ++refused;
        }
    }
    std::printf("%s: %d variants played, %d still playing after 12 minutes of sound, %d refused\n",
                GetParam().c_str(), played, stopped, refused);
}

std::string test_name(const ::testing::TestParamInfo<std::string>& song) {
    std::string name = fs::path(song.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Songs, HostileCorpus, ::testing::ValuesIn(corpus_songs()), test_name);

} // namespace
