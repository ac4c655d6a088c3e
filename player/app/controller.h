// The player controller: transport commands become engine calls, and the
// repeat mode decides what follows the end of a song. The engine's status
// says whether a song plays; the playlist says which entry is current.
#pragma once

#include "app/playback/output_volume.h"

#include <cstdint>

class CommandStates;
class DisplayStrip;
class Playlist;
struct PlayerSettings;

class Controller {
public:
    static constexpr int32_t SKIP_SECONDS = 10;
    static constexpr uint32_t RESTART_AFTER_SECONDS = 2; // "previous" restarts a song played longer
    static constexpr int VOLUME_STEP = 1092;             // per channel, of 65535
    static constexpr int KEEP_AWAKE_TIMER = 1;
    static constexpr int KEEP_AWAKE_MS = 5000;

    Controller(Playlist& playlist, DisplayStrip& display, CommandStates& commands,
               PlayerSettings& settings);

    void PlayCurrent();
    void PlayPause();
    void StopPlayback();
    void NextTrack();
    void PreviousTrack();
    void FastForward();
    void Rewind();
    // A tap at x on a window `width` pixels wide seeks to that part of the song.
    void SeekAt(int x, int width);
    void VolumeUp();
    void VolumeDown();
    void PlaySelected();
    void OnTrackEnd(bool abandoned);
    void SelectRepeat(int commandId);
    void CycleRepeat();
    void KeepAwakeTick(int timerId);

private:
    void moveTo(int index);

    Playlist& playlist_;
    DisplayStrip& display_;
    CommandStates& commands_;
    PlayerSettings& settings_;
};
