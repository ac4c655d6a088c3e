// The exported MIDI information probes.
#include "korvsynth.h"

#include "api/mid_info.h"
#include "midi/event_timing.h"

#include "platform/regular_file.h"
#include "platform/text.h"

#include <cstdio>
#include <memory>

namespace {

constexpr std::size_t TEXT_UNITS = 256;

void deliver(const std::string& raw, char16_t* out) {
    // A null buffer means the caller does not want this text; the other one is still delivered.
    if (out != nullptr)
        platform::copy_to_buffer(platform::legacy_text_to_utf16(raw), out, TEXT_UNITS);
}

void deliver(const korv::MidInfo& info, char16_t* title, char16_t* copyright) {
    deliver(info.title, title);
    deliver(info.copyright, copyright);
}

} // namespace

extern "C" {

KORV_API void korv_get_mid_info(const char16_t* path, char16_t* title,
                                char16_t* copyright) noexcept {
    korv::MidInfo info;
    if (path != nullptr) {
        const std::string name = platform::utf16_to_utf8(path);
        info = korv::mid_info_from_file(name.c_str());
    }
    // Runs for a null path too, handing on the empty texts of a fresh record.
    deliver(info, title, copyright);
}

KORV_API void korv_get_mid_info_from_buff(const void* data, int32_t size, char16_t* title,
                                          char16_t* copyright) noexcept {
    // The sign is checked before the cast, since -1 as std::size_t would be a huge length; null
    // data with a positive size gives an empty record in mid_info_from_memory.
    const korv::MidInfo info =
        size > 0 ? korv::mid_info_from_memory(static_cast<const unsigned char*>(data),
                                              static_cast<std::size_t>(size))
                 : korv::MidInfo{};
    deliver(info, title, copyright);
}

KORV_API int32_t korv_get_song_length(const char16_t* path) noexcept {
    if (path == nullptr) return -1;
    // The temporary UTF-8 string lives until the end of this statement, so its pointer holds
    // during the open.
    const platform::RegularFile file =
        platform::open_regular_file(platform::utf16_to_utf8(path).c_str());
    return file ? korv::song_milliseconds(file.get()) : -1;
}

KORV_API int32_t korv_get_song_length_from_buff(const void* data, int32_t size) noexcept {
    if (data == nullptr || size <= 0) return -1;
    // The image is read as a file opened for reading only (the bytes are
    // never written), so that files and images are timed by the one reader.
    const std::unique_ptr<std::FILE, platform::FileCloser> image(
        fmemopen(const_cast<void*>(data), static_cast<std::size_t>(size), "rb"));
    // Closing the stream leaves the caller's bytes in place.
    return image ? korv::song_milliseconds(image.get()) : -1;
}

} // extern "C"
