#include "sink_recorder.h"

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <vector>

extern char** environ;

namespace test {

SinkRecorder::SinkRecorder(const std::string& source, const std::filesystem::path& file) {
    std::vector<std::string> arguments = {
        "parecord",     "--device=" + source, "--latency-msec=20", "--rate=44100",
        "--channels=2", "--format=s16le",     "--file-format=wav", file.string()};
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

bool SinkRecorder::stop() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGINT);
    int status = 0;
    const bool ended = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace test
