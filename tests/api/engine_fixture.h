// Drives the engine library through its exports: a generated patch set, songs
// written by the SMF builder, and a window that records the notifications.
#pragma once

#include "korvsynth.h"

#include "smf_builder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace test {

struct Notification {
    uint32_t message;
    uintptr_t wparam;
    std::chrono::steady_clock::time_point at{}; // when it was posted
};

// A KorvWindow that keeps every notification, safe to read while the engine posts.
class RecordingWindow {
public:
    RecordingWindow() : window_{&RecordingWindow::post, this} {}
    KorvWindow* window() { return &window_; }

    std::vector<Notification> received() const;
    std::vector<uint32_t> messages() const; // without NOTIFY_CURRENT_TIME
    // Waits until `message` has arrived `count` times in all; false on time-out.
    bool wait_for(uint32_t message, int count = 1,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));
    void clear();

private:
    static void post(KorvWindow* self, uint32_t message, uintptr_t wparam, intptr_t);
    KorvWindow window_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Notification> received_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A song of one note per second on program 0 for `seconds` seconds.
    std::u16string song_file(const std::string& name, int seconds);
    std::u16string write_song(const std::string& name, const std::string& bytes);
    // Renders to a WAV file in the temporary folder and waits for the end.
    std::string render(const std::u16string& song, const std::string& wav_name);
    bool wait_until_idle(std::chrono::milliseconds limit = std::chrono::seconds(20));

    TempDir dir;
    RecordingWindow window;
    EngineConfig config{};
};

} // namespace test
