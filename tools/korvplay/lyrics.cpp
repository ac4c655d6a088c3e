/*
 * Joins the engine's lyric entries into lines and turns those into plain or LRC text. Lines are
 * built in entry order, and the look-up from an entry back to its line relies on that order.
 */
#include "lyrics.h"

#include "korvsynth.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>

namespace korvplay {

std::vector<LyricLine> song_lyric_lines() {
    std::vector<LyricLine> lines;
    const int32_t count = korv_get_lyric_count(nullptr);
    for (int32_t i = 0; i < count; ++i) {
        KorvLyric entry{};
        // Called without a buffer first, for the length; the text is then fetched with room for a
        // terminator, which the resize drops.
        const int32_t length = korv_get_lyric(i, &entry, nullptr, 0);
        if (length < 0) break; // the next song's words came meanwhile
        std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
        korv_get_lyric(i, nullptr, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(length));
        // The first entry opens a line even without a flag, so back() below has one to return.
        if (lines.empty() || (entry.flags & (KORV_LYRIC_NEW_LINE | KORV_LYRIC_NEW_PARAGRAPH)))
            lines.push_back({entry.time, i, (entry.flags & KORV_LYRIC_NEW_PARAGRAPH) != 0, {}});
        lines.back().text += platform::utf16_to_utf8(text);
    }
    return lines;
}

int line_of_entry(const std::vector<LyricLine>& lines, int32_t entry) {
    // With lines starting at entries 0, 4 and 9, entry 5 finds the third line and steps back to
    // index 1.
    const auto after =
        std::upper_bound(lines.begin(), lines.end(), entry,
                         [](int32_t e, const LyricLine& l) { return e < l.first_entry; });
    return static_cast<int>(after - lines.begin()) - 1;
}

std::string lyrics_text(const std::vector<LyricLine>& lines) {
    std::string text;
    for (const LyricLine& line : lines)
        text += (line.paragraph ? "\n" : "") + line.text + "\n";
    return text;
}

std::string lrc_text(const std::vector<LyricLine>& lines, int32_t rate, const std::string& title) {
    std::string text = title.empty() ? "" : "[ti:" + title + "]\n";
    for (const LyricLine& line : lines) {
        // At rate 22050, 1664775 samples give 7550, printed as [01:15.50]; 64 bits keep the
        // product of a long song from overflowing.
        const int64_t hundredths = int64_t{line.time} * 100 / std::max(rate, 1);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%02lld:%02lld.%02lld]",
                      static_cast<long long>(hundredths / 6000),
                      static_cast<long long>(hundredths / 100 % 60),
                      static_cast<long long>(hundredths % 100));
        text += stamp + line.text + "\n";
    }
    return text;
}

} // namespace korvplay
