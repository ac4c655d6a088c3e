// The words of the song being played, as the player shows them: syllables
// with their times and breaks, grouped into lines.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

struct LyricSyllable {
    int32_t time = 0; // output samples from the song's start
    bool newLine = false;
    bool newParagraph = false; // also starts a line
    QString text;
};

struct LyricLine {
    int first = 0; // index of its first syllable
    int end = 0;   // one past its last
    bool paragraph = false;
};

struct SongLyrics {
    QList<LyricSyllable> syllables;
    bool karaoke = false;

    bool isEmpty() const { return syllables.isEmpty(); }
    QList<LyricLine> lines() const;
    // The line a syllable is in (-1 for none, before the first).
    int lineOf(int syllable) const;
    QString lineText(const LyricLine& line) const;
    // The whole text: a line a line, an empty line between paragraphs.
    QString text() const;
};
