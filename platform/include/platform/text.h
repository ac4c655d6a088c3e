// Text conversions between the encodings that meet in Quaverly: UTF-16 on
// every exported interface, UTF-8 inside the engine and for file names, and
// the legacy encodings of texts that older programs wrote into files.
#pragma once

#include "platform/export.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD; never fails.
QV_PLATFORM_API std::u16string utf8_to_utf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD; never fails.
QV_PLATFORM_API std::string utf16_to_utf8(std::u16string_view utf16);

QV_PLATFORM_API bool is_valid_utf8(std::string_view bytes);

// Decodes a text read from a file: UTF-8 when the bytes are valid UTF-8;
// else Shift-JIS (CP932) or Windows-1252. Shift-JIS needs a clean decoding
// with at least one double-byte character; uchardet then chooses when it is
// confident, and otherwise Shift-JIS wins only when a double-byte character
// is kana, a full-width form or a first-level kanji. Returns UTF-8.
QV_PLATFORM_API std::string legacy_text_to_utf8(std::string_view bytes);
QV_PLATFORM_API std::u16string legacy_text_to_utf16(std::string_view bytes);

// Copies text into a fixed buffer of `capacity` units, always terminated,
// cut at a character boundary when it does not fit. Returns the units
// written, terminator included (0 only when capacity is 0).
QV_PLATFORM_API std::size_t copy_to_buffer(std::u16string_view text, char16_t* out,
                                           std::size_t capacity);
QV_PLATFORM_API std::size_t copy_to_buffer(std::string_view text, char* out, std::size_t capacity);

// Length of a zero-terminated UTF-16 text, reading at most `limit` units.
QV_PLATFORM_API std::size_t utf16_length(const char16_t* text, std::size_t limit);

} // namespace platform
