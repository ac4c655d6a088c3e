/*
 * Groups the flat syllable list into lines afresh on each call and builds the text from those
 * index ranges, so no stored grouping has to be kept in step with the syllables.
 */
#include "app/playback/song_lyrics.h"

QList<LyricLine> SongLyrics::lines() const {
    QList<LyricLine> lines;
    for (int i = 0; i < syllables.size(); ++i) {
        const LyricSyllable& s = syllables[i];
        // The first syllable opens a line even without a break flag, and its paragraph flag is
        // dropped.
        if (lines.isEmpty() || s.newLine || s.newParagraph)
            lines.append({i, i, !lines.isEmpty() && s.newParagraph});
        lines.back().end = i + 1;
    }
    return lines;
}

int SongLyrics::lineOf(int syllable) const {
    const QList<LyricLine> all = lines();
    for (int i = 0; i < all.size(); ++i)
        if (syllable >= all[i].first && syllable < all[i].end) return i;
    return -1;
}

QString SongLyrics::lineText(const LyricLine& line) const {
    QString text;
    for (int i = line.first; i < line.end; ++i)
        text += syllables[i].text;
    return text;
}

QString SongLyrics::text() const {
    QString text;
    for (const LyricLine& line : lines()) {
        if (!text.isEmpty()) text += line.paragraph ? QStringLiteral("\n\n") : QStringLiteral("\n");
        text += lineText(line);
    }
    return text;
}
