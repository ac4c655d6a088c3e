#include "midi/lyrics.h"

#include "platform/text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korv {
namespace {

constexpr char16_t SEPARATOR = u'\n'; // the same byte in every encoding decoded here

struct Syllable {
    int32_t time;
    uint32_t flags;
    std::string bytes;
};

bool is_karaoke_mark(const LyricText& text) {
    return text.type == 1 && text.bytes.starts_with(KARAOKE_MARK);
}

// Takes the break marks off both ends of a syllable: the flags it starts
// with, and those it leaves for the next one.
uint32_t take_marks(std::string& bytes, uint32_t& next_flags) {
    uint32_t flags = 0;
    auto mark = [](char c) -> uint32_t {
        if (c == '\\' || c == '\n') return LYRIC_NEW_PARAGRAPH;
        if (c == '/' || c == '\r') return LYRIC_NEW_LINE;
        return 0;
    };
    std::size_t begin = 0;
    while (begin < bytes.size() && mark(bytes[begin]) != 0)
        flags |= mark(bytes[begin++]);
    std::size_t end = bytes.size();
    while (end > begin && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n'))
        next_flags |= mark(bytes[--end]);
    bytes = bytes.substr(begin, end - begin);
    return flags;
}

std::vector<Syllable> syllables(const std::vector<LyricText>& texts,
                                const std::vector<int32_t>& times, uint8_t type) {
    std::vector<Syllable> out;
    uint32_t carried = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].type != type || (type == 1 && texts[i].bytes.starts_with('@'))) continue;
        std::string bytes = texts[i].bytes;
        uint32_t next = 0;
        const uint32_t flags = carried | take_marks(bytes, next);
        if (bytes.empty()) {
            carried = flags | next; // a bare break mark belongs to the next syllable
            continue;
        }
        out.push_back({times[i], flags, std::move(bytes)});
        carried = next;
    }
    if (!out.empty()) out.front().flags = 0; // the first line needs no break
    return out;
}

// Decodes all syllables at once, so that the encoding is chosen from the
// whole text rather than from two bytes at a time.
std::vector<std::u16string> decode_together(const std::vector<Syllable>& list) {
    std::string joined;
    for (const Syllable& s : list) {
        if (!joined.empty()) joined += static_cast<char>(SEPARATOR);
        joined += s.bytes;
    }
    const std::u16string decoded = platform::legacy_text_to_utf16(joined);
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = decoded.find(SEPARATOR, start)) != std::u16string::npos;
         start = end + 1)
        parts.push_back(decoded.substr(start, end - start));
    parts.push_back(decoded.substr(start));
    if (parts.size() == list.size()) return parts;
    // Reached only if an encoding made a separator of its own; decode one by one then.
    parts.clear();
    for (const Syllable& s : list)
        parts.push_back(platform::legacy_text_to_utf16(s.bytes));
    return parts;
}

std::u16string karaoke_title(const std::vector<LyricText>& texts) {
    for (const LyricText& t : texts)
        if (t.type == 1 && t.bytes.starts_with("@T") && t.bytes.size() > 2)
            return platform::legacy_text_to_utf16(t.bytes.substr(2));
    return {};
}

// Control characters (a tab, a stray byte, a terminal's escape) are spaces:
// the words go to screens and terminals as they are.
void blank_controls(std::u16string& text) {
    for (char16_t& c : text)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = u' ';
}

} // namespace

bool karaoke_name(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".kar") == 0;
}

Lyrics make_lyrics(const std::vector<LyricText>& texts, const std::vector<int32_t>& times,
                   bool karaoke_by_name) {
    Lyrics lyrics;
    lyrics.karaoke = karaoke_by_name || std::any_of(texts.begin(), texts.end(), is_karaoke_mark);
    std::vector<Syllable> list;
    if (lyrics.karaoke) {
        list = syllables(texts, times, 1);
        lyrics.title = karaoke_title(texts);
    }
    if (list.empty()) list = syllables(texts, times, 5);
    std::vector<std::u16string> decoded = decode_together(list);
    lyrics.entries.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        blank_controls(decoded[i]);
        lyrics.entries.push_back({list[i].time, list[i].flags, std::move(decoded[i])});
    }
    blank_controls(lyrics.title);
    return lyrics;
}

} // namespace korv
