/*
 * Runs parecord as a child process and follows the recording by the size of the file it writes.
 * The constructor starts the child, the waits poll the size until it reaches a mark or time runs
 * out, and stop() interrupts and reaps the child. pid_ carries the state between them: above 0
 * while there is a child to reap, -1 otherwise.
 */
#include "sink_recorder.h"

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <thread>
#include <vector>

extern char** environ;

namespace test {
namespace {

// More than any WAV header parecord writes, less than 30 ms of sound.
constexpr std::uintmax_t FIRST_SOUND_BYTES = 4096;

} // namespace

SinkRecorder::SinkRecorder(const std::string& source, const std::filesystem::path& file)
    : file_(file) {
    std::vector<std::string> arguments = {
        "parecord",     "--device=" + source, "--latency-msec=20", "--rate=44100",
        "--channels=2", "--format=s16le",     "--file-format=wav", file.string()};
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn has returned.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "parecord", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
}

SinkRecorder::~SinkRecorder() {
    stop();
}

std::uintmax_t SinkRecorder::size() const {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(file_, error);
    // A file that does not exist yet counts as empty, so polling may begin before parecord has
    // created it.
    return error ? 0 : bytes;
}

bool SinkRecorder::wait_for_size(std::uintmax_t bytes,
                                 std::chrono::steady_clock::duration limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (size() < bytes) {
        if (pid_ <= 0 || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool SinkRecorder::wait_for_sound(std::chrono::steady_clock::duration limit) const {
    return wait_for_size(FIRST_SOUND_BYTES, limit);
}

bool SinkRecorder::wait_for_more(double seconds, std::chrono::steady_clock::duration limit) const {
    // Cutting to whole frames comes first: 0.3 s is 13230 frames, or 52920 bytes.
    const auto more = static_cast<std::uintmax_t>(seconds * RATE) * FRAME_BYTES;
    return wait_for_size(size() + more, limit);
}

bool SinkRecorder::stop() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGINT);
    int status = 0;
    const bool ended = waitpid(pid_, &status, 0) == pid_;
    // A reaped pid may be given to another process; with -1 a second stop(), such as the
    // destructor's, sends no signal.
    pid_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace test
