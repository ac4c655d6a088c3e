/*
 * Gives the API tests a configured engine and a thread-safe record of its notifications. SetUp
 * writes a one-patch configuration and attaches the window, after which post adds what arrives to
 * received_ under mutex_, the lock that the reading and waiting methods also take. A test writes a
 * song, starts it and waits, for a message or for status zero, before it looks at the result.
 */
#include "engine_fixture.h"

#include "patch_builder.h"

#include "platform/text.h"

#include <thread>

namespace test {

void RecordingWindow::post(KorvWindow* self, uint32_t message, uintptr_t wparam, intptr_t) {
    auto* recorder = static_cast<RecordingWindow*>(self->context);
    {
        const std::lock_guard lock(recorder->mutex_);
        recorder->received_.push_back({message, wparam, std::chrono::steady_clock::now()});
    }
    recorder->arrived_.notify_all();
}

std::vector<Notification> RecordingWindow::received() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

std::vector<uint32_t> RecordingWindow::messages() const {
    std::vector<uint32_t> result;
    // received() takes the lock and hands back a copy, so mutex_, which is not recursive, must not
    // be held here.
    for (const Notification& n : received())
        if (n.message != NOTIFY_CURRENT_TIME) result.push_back(n.message);
    return result;
}

bool RecordingWindow::wait_for(uint32_t message, int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so messages that came earlier count too; call
    // clear() before a run that has to start from zero.
    return arrived_.wait_for(lock, limit, [&] {
        int seen = 0;
        for (const Notification& n : received_)
            seen += n.message == message;
        return seen >= count;
    });
}

void RecordingWindow::clear() {
    const std::lock_guard lock(mutex_);
    received_.clear();
}

void EngineTest::SetUp() {
    dir.write("tone.pat", tone_patch());
    const std::string cfg = dir.write("test.cfg", "bank 0\n0 tone.pat\ndrumset 0\n36 tone.pat\n");
    korv_init();
    korv_get_configuration(&config);
    platform::copy_to_buffer(platform::utf8_to_utf16(cfg), config.ConfigFile, 256);
    ASSERT_EQ(korv_set_configuration(&config), 0);
    korv_set_parent_wnd(window.window());
}

void EngineTest::TearDown() {
    korv_term();
    korv_set_parent_wnd(nullptr);
    // render leaves the output on its WAV file, so it is put back for the next test in the same
    // process.
    korv_set_output(u"null");
}

std::u16string EngineTest::write_song(const std::string& name, const std::string& bytes) {
    return platform::utf8_to_utf16(dir.write(name, bytes));
}

std::u16string EngineTest::song_file(const std::string& name, int seconds) {
    Track track;
    track.meta(0, 3, name);
    // Keys cycle through 60 to 71, which keeps a long song in range: the thirteenth note plays key
    // 60 again.
    for (int i = 0; i < seconds; ++i)
        track.note_on(0, 0, 60 + i % 12, 100).note_off(480, 0, 60 + i % 12);
    track.end();
    // 240 ticks a quarter at the default 120 bpm: 480 ticks, a note, a second.
    return write_song(name + ".mid", smf(0, 240, {track}));
}

std::string EngineTest::render(const std::u16string& song, const std::string& wav_name) {
    const std::string wav = (dir.path() / wav_name).string();
    EXPECT_EQ(korv_set_output(platform::utf8_to_utf16("wav:" + wav).c_str()), 0);
    korv_play(song.c_str());
    EXPECT_TRUE(wait_until_idle());
    return read_file(wav);
}

bool EngineTest::wait_until_idle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Status is read before the clock, so an idle engine gives true even with a limit of zero.
    while (korv_get_status() != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace test
