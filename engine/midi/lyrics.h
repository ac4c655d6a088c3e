// The words of a song: Lyric meta events, or the syllables of a karaoke
// file's Text events, kept beside the song's events with the sample time at
// which each is sung. They never change what the song plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korv {

// A lyric text as the reader met it, timed in ticks, its bytes undecoded.
struct LyricText {
    int32_t tick;
    uint8_t type; // 1 Text, 5 Lyric
    std::string bytes;
};

enum LyricFlags : uint32_t {
    LYRIC_NEW_LINE = 1,      // the syllable starts a line
    LYRIC_NEW_PARAGRAPH = 2, // the syllable starts a paragraph (and a line)
};

struct LyricEntry {
    int32_t time; // output sample, counted as the song's event times
    uint32_t flags;
    std::u16string text;
};

struct Lyrics {
    std::vector<LyricEntry> entries; // in time order
    std::u16string title;            // a karaoke file's "@T" text, else empty
    bool karaoke = false;
};

// Whether a file is a karaoke file by its name alone (".kar").
bool karaoke_name(const char* name);

// The first bytes of the Text event that marks a karaoke file.
inline constexpr char KARAOKE_MARK[] = "@KMIDI KARAOKE FILE";

// Makes the song's lyrics from the texts, given with their sample times in
// the same order. A karaoke file (by its name or its mark) is sung from its
// Text events, '\' starting a paragraph and '/' a line, '@' texts being
// header lines; other files, or a karaoke file without Text syllables, from
// their Lyric events, where a carriage return or line feed before or after a
// syllable breaks the line or the paragraph. The texts are decoded together,
// so that one legacy encoding serves the whole song.
Lyrics make_lyrics(const std::vector<LyricText>& texts, const std::vector<int32_t>& times,
                   bool karaoke_by_name);

} // namespace korv
