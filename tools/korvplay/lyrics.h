// The words of the song being played, as korvplay prints them: lines put
// together from the engine's syllables, and the LRC file of a rendered song.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvplay {

struct LyricLine {
    int32_t time = 0;        // output samples: when its first syllable is sung
    int32_t first_entry = 0; // index of that syllable among the song's entries
    bool paragraph = false;  // starts a paragraph
    std::string text;        // UTF-8
};

// The lines of the song the engine read last (none without words).
std::vector<LyricLine> song_lyric_lines();

// Index of the line holding entry `entry`; -1 before the first.
int line_of_entry(const std::vector<LyricLine>& lines, int32_t entry);

// The whole text, a line a line and an empty line between paragraphs.
std::string lyrics_text(const std::vector<LyricLine>& lines);

// An LRC file: "[mm:ss.xx]" and the line, the title as "[ti:...]" if known.
std::string lrc_text(const std::vector<LyricLine>& lines, int32_t rate, const std::string& title);

} // namespace korvplay
