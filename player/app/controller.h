// The player controller: transport commands become calls of the transport,
// and the repeat mode decides what follows the end of a song. The transport
// says whether a song plays; the playlist says which entry is current.
#pragma once

#include "app/playlist/shuffle_order.h"

#include <QObject>
#include <QString>

#include <cstdint>

class OutputVolume;
class Playlist;
class Transport;
struct PlayerSettings;

class Controller : public QObject {
    Q_OBJECT

public:
    static constexpr int32_t SKIP_SECONDS = 10;
    static constexpr uint32_t RESTART_AFTER_SECONDS = 2; // "previous" restarts a song played longer
    static constexpr int VOLUME_STEP = 1092;             // per channel, of 65535
    // After a song that cannot be played, the pause before the next one.
    static constexpr int SKIP_PAUSE_MS = 1000;

    Controller(Playlist& playlist, Transport& transport, PlayerSettings& settings,
               OutputVolume& volume);

    void PlayCurrent();
    void PlayPause();
    void StopPlayback();
    void NextTrack();
    void PreviousTrack();
    void FastForward();
    void Rewind();
    // A tap at x on a window `width` pixels wide seeks to that part of the song.
    void SeekAt(int x, int width);
    // Seeks to `seconds` into the song, while one plays or is paused.
    void SeekTo(uint32_t seconds);
    void VolumeUp();
    void VolumeDown();
    void PlaySelected();
    // Makes entry `index` current and plays it.
    void PlayEntry(int index);
    void OnTrackEnd(bool abandoned);
    // The current song could not be played: the next follows after a short
    // pause when the repeat mode goes on, but never more than one round.
    void OnPlayFailed();
    void SelectRepeat(int commandId);
    void CycleRepeat();
    // Shuffle on: Next and the end of a song follow a random order that
    // plays every entry once a round; Previous goes back through it.
    void SetShuffle(bool on);
    // Playlist commands that stop the current song first.
    void DeleteSelected();
    void ClearAll();
    // Stops a song and waits until the engine has let go of it.
    void StopAndWait();

    bool stopRequested() const { return stopRequested_; }

signals:
    void repeatChanged(int32_t repeat);
    void shuffleChanged(bool on);

private:
    void moveTo(int index);
    // Makes the entry after the current one current; false when, without
    // repeat, the list ended on its first entry.
    bool advance();
    // The entry that follows the current one in the order playing;
    // `roundOver` when it starts the order again.
    int following(bool& roundOver);
    // The shuffled order, made anew when the list changed beyond following.
    ShuffleOrder& shuffle();
    void followList();

    Playlist& playlist_;
    Transport& transport_;
    PlayerSettings& settings_;
    OutputVolume& volume_;
    ShuffleOrder shuffle_;
    // A stop by command: the next end of song does not advance.
    bool stopRequested_ = false;
    // Songs in a row that could not be played.
    int failures_ = 0;
};
