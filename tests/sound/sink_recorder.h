// Records what a PulseAudio source (a sink's monitor) plays into a WAV file
// with parecord: 44100 Hz, 16-bit stereo.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace test {

class SinkRecorder {
public:
    static constexpr int RATE = 44100;

    SinkRecorder(const std::string& source, const std::filesystem::path& file);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    bool started() const { return pid_ > 0; }
    // Ends the recording the way parecord finishes its file (an interrupt)
    // and waits for it; true when it ended cleanly.
    bool stop();

private:
    pid_t pid_ = -1;
};

} // namespace test
