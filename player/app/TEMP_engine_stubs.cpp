// TEMPORARY: a stand-in for the engine exports, the wave output volume and the
// archive reader that are still being built elsewhere. It answers at once and
// posts the notifications a real song would post, so that the player's logic
// can be exercised. Deleted when the real pieces land on main.
#include "korvsynth.h"
#include "lzh_archive.h"
#include "platform/wave_out.h"

#include <atomic>
#include <cstring>
#include <string_view>

namespace {

// One instance holds the state behind the korv_ functions and the two wave volume functions below.
// `status` is 0 when stopped, 1 while playing and 2 while paused; times are in seconds. Nothing
// here moves `current` forward by itself, so a song ends through korv_stop, korv_term or a korv_ff
// past its end.
struct Stub {
    EngineConfig config{};
    int32_t volume = 70;
    KorvWindow* window = nullptr;
    int32_t status = 0;
    int32_t total = 0;
    int32_t current = 0;
    uint32_t waveVolume = 0xFFFFFFFFu;
} stub;

// Without a window the message is dropped, so the state can change before korv_set_parent_wnd has
// been called.
void post(uint32_t message, uintptr_t wparam = 0) {
    if (stub.window != nullptr) stub.window->post(stub.window, message, wparam, 0);
}

// The state is cleared before the message goes out, so a window that asks for the status while
// handling NOTIFY_ENDED is told 0. `total` keeps the length of the last song.
void end_song() {
    stub.status = 0;
    stub.current = 0;
    post(NOTIFY_ENDED);
}

} // namespace

extern "C" {

void korv_init(void) noexcept {
    stub.config = EngineConfig{};
    // sizeof counts the terminating zero: 11 units, 22 bytes.
    std::memcpy(stub.config.ConfigFile, u"korvel.cfg", sizeof(u"korvel.cfg"));
    stub.config.Rate = 22050;
    stub.config.Buffers = 4;
    stub.config.Voices = 32;
    stub.config.Volume = 70;
    stub.config.Stereo = 1;
    stub.config.FreeInstrum = 1;
    stub.config._16Bits = 1;
    stub.config.ThreadPriority = 3;
    stub.config.ReverbDelay = 150;
    stub.config.ReverbRate = 40;
    stub.config.SurroundRate = 50;
    stub.volume = 70;
}
void korv_term(void) noexcept {
    korv_stop();
}
// Refused with 1 while a song plays or is paused; 0 means the settings were taken.
int32_t korv_set_configuration(const EngineConfig* config) noexcept {
    if (stub.status != 0) return 1;
    stub.config = *config;
    return 0;
}
int32_t korv_get_configuration(EngineConfig* config) noexcept {
    *config = stub.config;
    // korv_set_volume changes `stub.volume` alone, so the current volume has to replace the one
    // stored with the settings.
    config->Volume = stub.volume;
    return 1;
}
// A song that is already on is replaced without NOTIFY_ENDED; a paused one is first reported as
// playing again.
void korv_play(const char16_t* path) noexcept {
    if (stub.status == 2) post(NOTIFY_PLAYING);
    stub.status = 1;
    // A path with "long" anywhere in it, folders included, lasts 120 seconds. Others last 5, so a
    // skip of 10 seconds ends them.
    stub.total = std::u16string_view(path).find(u"long") != std::u16string_view::npos ? 120 : 5;
    stub.current = 0;
    post(NOTIFY_FILE_LOADING);
    post(NOTIFY_TOTAL_TIME, static_cast<uintptr_t>(stub.total));
    post(NOTIFY_INSTRUMENTS_LOADING);
    post(NOTIFY_PLAYING);
}
void korv_play_blocking(const char16_t*) noexcept {}
void korv_pause(void) noexcept {
    if (stub.status == 0) return;
    stub.status = stub.status == 1 ? 2 : 1;
    post(stub.status == 2 ? NOTIFY_PAUSED : NOTIFY_PLAYING);
}
void korv_stop(void) noexcept {
    // Stopping twice posts a single NOTIFY_ENDED, and so does korv_term after a stop.
    if (stub.status != 0) end_song();
}
void korv_ff(int32_t seconds) noexcept {
    if (stub.status == 0) return;
    // Reaching the end exactly does not end the song: at 115 of 120 seconds, 5 more leads to 120,
    // while 6 more ends it.
    if (seconds > stub.total - stub.current) return end_song();
    stub.current += seconds;
    post(NOTIFY_CURRENT_TIME, static_cast<uintptr_t>(stub.current));
}
void korv_rew(int32_t seconds) noexcept {
    if (stub.status == 0) return;
    // Stops at the start: 10 seconds back from second 7 gives 0.
    stub.current = stub.current > seconds ? stub.current - seconds : 0;
    post(NOTIFY_CURRENT_TIME, static_cast<uintptr_t>(stub.current));
}
void korv_seek(int32_t seconds) noexcept {
    // Targets in the last two seconds are ignored without a message: of 120 seconds, 117 is taken
    // and 118 is not.
    if (stub.status == 0 || seconds >= stub.total - 2) return;
    stub.current = seconds;
    post(NOTIFY_CURRENT_TIME, static_cast<uintptr_t>(stub.current));
}
KorvWindow* korv_set_parent_wnd(KorvWindow* window) noexcept {
    return stub.window = window;
}
int32_t korv_get_status(void) noexcept {
    return stub.status;
}
int32_t korv_get_totaltime(void) noexcept {
    return stub.total;
}
int32_t korv_get_currenttime(void) noexcept {
    return stub.current;
}
int32_t korv_get_volume(void) noexcept {
    return stub.volume;
}
void korv_set_volume(int32_t volume) noexcept {
    stub.volume = volume;
}
int32_t korv_set_output(const char16_t*) noexcept {
    return 0;
}

int CheckArchive(const char16_t*) {
    return 0;
}
// The archive functions answer 0 whatever they are given and leave the output arguments untouched,
// so a caller must not read `info` or `count` after that.
int FindFirstFileFromArchive(void*, _tagLzhHeaderInfo*, unsigned char*, unsigned long,
                             unsigned long*) {
    return 0;
}
int FindNextFileFromArchive(void*, _tagLzhHeaderInfo*, unsigned char*, unsigned long,
                            unsigned long*) {
    return 0;
}
int Extract(void*, unsigned long, const char16_t*, const char16_t*) {
    return 0;
}

} // extern "C"

namespace platform {
uint32_t wave_out_get_volume() {
    return stub.waveVolume;
}
void wave_out_set_volume(uint32_t volume) {
    stub.waveVolume = volume;
}
} // namespace platform
