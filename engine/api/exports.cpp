// The exported engine functions: a thin C layer over the engine state.
#include "korvsynth.h"

#include "api/engine.h"
#include "api/lyric_clock.h"
#include "core/control.h"

#include "platform/text.h"
#include "platform/wave_out.h"

#include <atomic>

namespace {

struct MessageHandler {
    std::atomic<KorvMessageHandler> handler{nullptr};
    std::atomic<void*> context{nullptr};
};
MessageHandler message_handler;

// The handler is loaded once, so the pointer tested is the pointer called. The UTF-16 text is a
// temporary that ends with the call; a handler that keeps it must copy it.
void forward_message(void*, int kind, int level, const char* text) {
    const KorvMessageHandler handler = message_handler.handler;
    if (handler != nullptr)
        handler(message_handler.context, kind, level, platform::utf8_to_utf16(text).c_str());
}

} // namespace

extern "C" {

KORV_API void korv_init(void) noexcept {
    korv::engine_init();
}
KORV_API void korv_term(void) noexcept {
    korv::engine_term();
}

// Gives -1 for null and 1 while a song plays, with nothing changed in either case; otherwise the
// result of parsing the configuration file.
KORV_API int32_t korv_set_configuration(const EngineConfig* config) noexcept {
    return config != nullptr ? korv::engine_set_configuration(*config) : -1;
}

KORV_API int32_t korv_get_configuration(EngineConfig* config) noexcept {
    return config != nullptr ? korv::engine_get_configuration(*config) : 0;
}

// Null and paths of 260 units or more are ignored. The device is opened and the song loaded on the
// player thread, so failures there come as notifications, not from this call.
KORV_API void korv_play(const char16_t* path) noexcept {
    korv::engine_play(path);
}
KORV_API void korv_play_blocking(const char16_t* path) noexcept {
    korv::engine_play_blocking(path);
}
KORV_API void korv_pause(void) noexcept {
    korv::engine_pause();
}
// Returns before the song has ended: the player thread still has to take the command, and
// korv_get_status stays non-zero until it goes idle.
KORV_API void korv_stop(void) noexcept {
    korv::engine_stop();
}
// Zero and negative values count as one second. With 10 seconds left, 10 still moves forward and
// 11 skips to the end.
KORV_API void korv_ff(int32_t seconds) noexcept {
    korv::engine_fast_forward(seconds);
}
KORV_API void korv_rew(int32_t seconds) noexcept {
    korv::engine_rewind(seconds);
}
KORV_API void korv_seek(int32_t seconds) noexcept {
    korv::engine_seek(seconds);
}

KORV_API KorvWindow* korv_set_parent_wnd(KorvWindow* window) noexcept {
    korv::control_state.parent_window = window;
    return window;
}

// 0 is idle, 1 playing, 2 paused. The playing flag stays set during a pause, so the engine looks
// at the paused flag first.
KORV_API int32_t korv_get_status(void) noexcept {
    return korv::engine_status();
}
KORV_API int32_t korv_get_totaltime(void) noexcept {
    return korv::control_state.total_seconds;
}
KORV_API int32_t korv_get_currenttime(void) noexcept {
    return korv::control_state.current_seconds;
}
KORV_API int32_t korv_get_volume(void) noexcept {
    return korv::control_state.volume;
}
KORV_API void korv_set_volume(int32_t volume) noexcept {
    korv::engine_set_volume(volume);
}

KORV_API int32_t korv_set_output(const char16_t* spec) noexcept {
    return spec != nullptr && platform::wave_out_select(platform::utf16_to_utf8(spec)) ? 0 : -1;
}

KORV_API void korv_set_message_handler(KorvMessageHandler handler, void* context,
                                       int32_t max_level) noexcept {
    // Cleared first and set last: a message that loads the handler during the change finds none
    // and is dropped, and one that finds the new handler also finds its context.
    message_handler.handler = nullptr;
    message_handler.context = context;
    message_handler.handler = handler;
    korv::set_message_sink(handler != nullptr ? forward_message : nullptr, nullptr, max_level);
}

// This and korv_get_lyric each take their own snapshot, so a song change between the calls can
// make an index from this count invalid.
KORV_API int32_t korv_get_lyric_count(int32_t* karaoke) noexcept {
    const auto lyrics = korv::current_lyrics();
    if (karaoke != nullptr) *karaoke = lyrics->karaoke ? 1 : 0;
    return static_cast<int32_t>(lyrics->entries.size());
}

// Gives the text's full length without a terminator, even when the buffer is shorter or null, so a
// caller can ask first and then pass that length plus one. An index out of range gives -1.
KORV_API int32_t korv_get_lyric(int32_t index, KorvLyric* entry, char16_t* text,
                                int32_t units) noexcept {
    const auto lyrics = korv::current_lyrics();
    if (index < 0 || static_cast<std::size_t>(index) >= lyrics->entries.size()) return -1;
    const korv::LyricEntry& e = lyrics->entries[static_cast<std::size_t>(index)];
    if (entry != nullptr) *entry = KorvLyric{e.time, static_cast<int32_t>(e.flags)};
    if (text != nullptr && units > 0)
        platform::copy_to_buffer(e.text, text, static_cast<std::size_t>(units));
    return static_cast<int32_t>(e.text.size());
}

} // extern "C"
