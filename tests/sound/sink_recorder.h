// Records what a PulseAudio source (a sink's monitor) plays into a WAV file
// with parecord: 44100 Hz, 16-bit stereo.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace test {

class SinkRecorder {
public:
    static constexpr int RATE = 44100;
    static constexpr int FRAME_BYTES = 4;

    SinkRecorder(const std::string& source, const std::filesystem::path& file);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits until the source has delivered its first sound (a fresh null
    // sink first plays one large block, then small steps); false when none
    // came within `limit`.
    bool wait_for_sound(std::chrono::steady_clock::duration limit) const;
    // Waits until another `seconds` of sound have been recorded, so that what
    // was played last has reached the file; false when they did not come
    // within `limit`.
    bool wait_for_more(double seconds, std::chrono::steady_clock::duration limit) const;
    // Ends the recording the way parecord finishes its file (an interrupt)
    // and waits for it; true when it ended cleanly.
    bool stop();

private:
    // Waits until the file holds at least `bytes`.
    bool wait_for_size(std::uintmax_t bytes, std::chrono::steady_clock::duration limit) const;
    std::uintmax_t size() const;

    std::filesystem::path file_;
    pid_t pid_ = -1;
};

} // namespace test
