#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <uchardet/uchardet.h>

namespace platform {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one UTF-8 character at `pos`, advancing it; returns REPLACEMENT and
// advances one byte on an invalid sequence (overlong, surrogate, too large).
char32_t decode_utf8(std::string_view s, std::size_t& pos, bool& valid) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        valid = false;
        ++pos;
        return REPLACEMENT;
    }
    if (pos + extra >= s.size()) {
        valid = false;
        ++pos;
        return REPLACEMENT;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(s[pos + i]);
        if ((next & 0xC0) != 0x80) {
            valid = false;
            ++pos;
            return REPLACEMENT;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        valid = false;
        ++pos;
        return REPLACEMENT;
    }
    pos += extra + 1;
    return code;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows does.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string cp1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        append_utf8(out, b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : char32_t{b});
    }
    return out;
}

bool is_sjis_lead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when the bytes hold a double-byte Shift-JIS character; only then may
// Shift-JIS be chosen, since single bytes (halfwidth katakana such as 0xA9)
// are just as likely Latin-1.
bool has_sjis_double_byte(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (is_sjis_lead(static_cast<unsigned char>(bytes[i]))) return true;
    }
    return false;
}

// The JIS X 0208 row (1..120) of the Shift-JIS character `lead`, `trail`.
int jis_row(unsigned char lead, unsigned char trail) {
    const int first = lead <= 0x9F ? (lead - 0x81) * 2 + 1 : (lead - 0xC1) * 2 + 1;
    return trail >= 0x9F ? first + 1 : first;
}

// True when a double-byte character of the Shift-JIS reading is one that
// Japanese text is made of: the full-width symbols and alphanumerics (rows
// 1..3), hiragana and katakana (rows 4 and 5) or a first-level kanji (rows
// 16..47). Latin-1 and Windows-1252 letters read as Shift-JIS mostly land
// on second-level kanji and vendor rows instead (caf\xE9s reads as caf駸).
bool has_common_japanese_character(std::string_view bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (!is_sjis_lead(lead)) continue;
        const int row = jis_row(lead, static_cast<unsigned char>(bytes[i + 1]));
        if (row <= 5 || (row >= 16 && row <= 47)) return true;
        ++i;
    }
    return false;
}

enum class Verdict { ShiftJis, SingleByte, Unsure };

// uchardet's verdict on a text that is not UTF-8. It is taken as confident
// when it names Shift-JIS, or a single-byte code page that one of its
// language models matched. Its WINDOWS-1252 answer comes from its catch-all
// Latin prober, which also wins short Japanese texts ("Drum 追加"); that
// answer, none, or another multi-byte encoding leave the choice to the rule
// for short texts.
Verdict detected_encoding(std::string_view bytes) {
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                         &uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return Verdict::Unsure;
    uchardet_data_end(detector.get());
    const std::string_view name = uchardet_get_charset(detector.get());
    if (name == "SHIFT_JIS") return Verdict::ShiftJis;
    for (const std::string_view single_byte : {"ISO-8859-", "WINDOWS-125", "MAC-", "IBM", "KOI8"})
        if (name.starts_with(single_byte) && name != "WINDOWS-1252") return Verdict::SingleByte;
    return Verdict::Unsure;
}

// Decodes CP932 with iconv; false when the bytes do not decode cleanly.
bool cp932_to_utf8(std::string_view bytes, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* dst = result.data();
    std::size_t out_left = result.size();
    const std::size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || in_left != 0) return false;
    result.resize(result.size() - out_left);
    out = std::move(result);
    return true;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    bool valid = true;
    for (std::size_t pos = 0; pos < bytes.size() && valid;)
        decode_utf8(bytes, pos, valid);
    return valid;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    bool valid = true;
    for (std::size_t pos = 0; pos < utf8.size();)
        append_utf16(out, decode_utf8(utf8, pos, valid));
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = REPLACEMENT;
        }
        append_utf8(out, c);
    }
    return out;
}

std::string legacy_text_to_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string decoded;
    if (!has_sjis_double_byte(bytes) || !cp932_to_utf8(bytes, decoded))
        return cp1252_to_utf8(bytes);
    switch (detected_encoding(bytes)) {
    case Verdict::ShiftJis:
        return decoded;
    case Verdict::SingleByte:
        return cp1252_to_utf8(bytes);
    case Verdict::Unsure:
        break;
    }
    return has_common_japanese_character(bytes) ? decoded : cp1252_to_utf8(bytes);
}

std::u16string legacy_text_to_utf16(std::string_view bytes) {
    return utf8_to_utf16(legacy_text_to_utf8(bytes));
}

std::size_t copy_to_buffer(std::u16string_view text, char16_t* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    std::size_t n = std::min(text.size(), capacity - 1);
    // Never leave the first half of a surrogate pair alone at the end.
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.copy(out, n);
    out[n] = 0;
    return n + 1;
}

std::size_t copy_to_buffer(std::string_view text, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    std::size_t n = std::min(text.size(), capacity - 1);
    // Step back over continuation bytes so a character is never cut in two.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    text.copy(out, n);
    out[n] = 0;
    return n + 1;
}

std::size_t utf16_length(const char16_t* text, std::size_t limit) {
    std::size_t n = 0;
    while (n < limit && text[n] != 0)
        ++n;
    return n;
}

} // namespace platform
