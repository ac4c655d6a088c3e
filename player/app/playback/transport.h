// The one seam between the player and the engine's transport: commands go
// in as calls, and what the engine reports comes out as signals, delivered
// on the window's thread in the order the engine posted them. The controller
// knows only this interface, so its tests can drive a fake.
#pragma once

#include "app/playback/song_lyrics.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <utility>

class Transport : public QObject {
    Q_OBJECT

public:
    enum Status : int32_t { Stopped = 0, Playing = 1, Paused = 2 };

    // Plays a file; while a song plays or is paused, switches to it at once.
    virtual void play(const QString& path) = 0;
    // Pauses a playing song, or resumes a paused one.
    virtual void pause() = 0;
    // Stops the song; ended() follows when one was playing.
    virtual void stop() = 0;
    virtual void fastForward(int32_t seconds) = 0;
    virtual void rewind(int32_t seconds) = 0;
    virtual void seek(int32_t seconds) = 0;
    // Stopped once a stop was asked for, even while the engine still winds
    // the song down, so that the next command acts on the next song.
    virtual Status status() const = 0;
    // Waits, for a bounded time, until the engine has let go of a stopped
    // song: the engine takes a new configuration only while idle.
    virtual bool waitUntilIdle() = 0;

    // The last reported playing position and total time, in seconds.
    uint32_t position() const { return position_; }
    uint32_t totalTime() const { return totalTime_; }
    // The words of the song read last; empty while a song loads and for a
    // song without words.
    const SongLyrics& lyrics() const { return lyrics_; }

signals:
    void fileLoading();
    void instrumentsLoading();
    void playing();
    void paused();
    // The song ended, or was stopped; `abandoned` when the sound device
    // could not be opened.
    void ended(bool abandoned);
    // The song could not be played (missing, unreadable or not a song).
    void failed(const QString& reason);
    void positionChanged(uint32_t seconds);
    void totalTimeChanged(uint32_t seconds);
    void lyricsChanged();
    // `count` syllables of the words have been heard (0: none yet); it
    // follows what the listener hears, through pauses and jumps.
    void lyricHeard(int count);

protected:
    void setPosition(uint32_t seconds) {
        position_ = seconds;
        emit positionChanged(seconds);
    }
    void setTotalTime(uint32_t seconds) {
        totalTime_ = seconds;
        emit totalTimeChanged(seconds);
    }

    void setLyrics(SongLyrics lyrics) {
        lyrics_ = std::move(lyrics);
        emit lyricsChanged();
    }

private:
    SongLyrics lyrics_;
    uint32_t position_ = 0;
    uint32_t totalTime_ = 0;
};
