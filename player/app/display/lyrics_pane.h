// The lyrics pane below the strip: the line being sung, its sung part lit,
// and the next line below it, in a font sized to the pane. It follows what
// the listener hears (the engine's syllable count), so it stands still
// while paused and jumps with a seek.
#pragma once

#include "app/playback/song_lyrics.h"

#include <QColor>
#include <QWidget>

class LyricsPane : public QWidget {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 64;
    static constexpr QColor SUNG{132, 203, 255}; // as the strip's status line
    static constexpr QColor TO_SING{255, 255, 255};
    static constexpr QColor NEXT_LINE{128, 128, 128};

    explicit LyricsPane(QWidget* parent);

    void setLyrics(const SongLyrics& lyrics);
    // `count` syllables have been heard.
    void setHeard(int count);

    const SongLyrics& lyrics() const { return lyrics_; }
    int heard() const { return heard_; }
    // The line shown on top (-1 with no words).
    int currentLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fittingFont(const QStringList& texts) const;

    SongLyrics lyrics_;
    QList<LyricLine> lines_;
    int heard_ = 0;
};
