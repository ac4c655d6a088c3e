#include "app/controller.h"

#include "app/desktop/keep_awake.h"
#include "app/display/display_strip.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/playlist/playlist.h"
#include "settings/player_settings.h"

#include "korvsynth.h"
#include "platform/wave_out.h"

#include <algorithm>

namespace {

enum EngineStatus : int32_t { Stopped = 0, Playing = 1, Paused = 2 };

const char16_t* utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

Controller::Controller(Playlist& playlist, DisplayStrip& display, CommandStates& commands,
                       PlayerSettings& settings)
    : playlist_(playlist), display_(display), commands_(commands), settings_(settings) {}

void Controller::PlayCurrent() {
    const PlaylistEntry* entry = playlist_.entryAt(playlist_.current);
    if (entry == nullptr) return;
    korv_play(utf16(playlist_.PlayPath(*entry)));
    display_.SetPosition(0);
    playlist_.stopRequested = 0;
}

void Controller::PlayPause() {
    if (playlist_.count() == 0) return;
    if (korv_get_status() == Stopped)
        PlayCurrent();
    else
        korv_pause();
}

void Controller::StopPlayback() {
    playlist_.stopRequested = 1;
    korv_stop();
}

// Leaves the current entry for `index` and plays it if a song was playing.
void Controller::moveTo(int index) {
    playlist_.LeaveCurrent();
    playlist_.current = index;
    playlist_.MakeCurrent();
    if (korv_get_status() != Stopped) PlayCurrent();
}

void Controller::NextTrack() {
    if (playlist_.count() == 0) return;
    const int next = playlist_.current + 1;
    moveTo(next > playlist_.count() - 1 ? 0 : next);
}

void Controller::PreviousTrack() {
    if (korv_get_status() != Stopped && display_.position() > RESTART_AFTER_SECONDS) {
        PlayCurrent();
        return;
    }
    const int previous = playlist_.current - 1;
    moveTo(previous < 0 ? playlist_.count() - 1 : previous);
}

void Controller::FastForward() {
    if (korv_get_status() == Playing) korv_ff(SKIP_SECONDS);
}

void Controller::Rewind() {
    if (korv_get_status() == Playing) korv_rew(SKIP_SECONDS);
}

void Controller::SeekAt(int x, int width) {
    if (width <= 0 || x < 0 || x > width) return;
    const auto target = static_cast<int32_t>(static_cast<double>(x) / width * display_.totalTime());
    if (korv_get_status() != Stopped) korv_seek(target);
}

void Controller::VolumeUp() {
    platform::wave_out_set_volume(SteppedVolume(platform::wave_out_get_volume(), VOLUME_STEP));
}

void Controller::VolumeDown() {
    platform::wave_out_set_volume(SteppedVolume(platform::wave_out_get_volume(), -VOLUME_STEP));
}

void Controller::PlaySelected() {
    const int line = playlist_.selectedLine();
    if (line < 0) return;
    playlist_.LeaveCurrent();
    playlist_.current = line;
    playlist_.MakeCurrent();
    PlayCurrent();
}

void Controller::OnTrackEnd(bool abandoned) {
    display_.SetPosition(0);
    if (playlist_.stopRequested != 0 || abandoned) {
        playlist_.stopRequested = 0;
        return;
    }
    if (settings_.Repeat == RepeatOne) {
        PlayCurrent();
        return;
    }
    const int last = playlist_.count() - 1;
    playlist_.LeaveCurrent();
    const bool pastLast = playlist_.current + 1 > last;
    playlist_.current = pastLast ? 0 : playlist_.current + 1;
    playlist_.MakeCurrent();
    // Without repeat the list ends on its first entry, stopped; any other
    // mode (a stored value out of range too) goes on like "Repeat All".
    if (settings_.Repeat == RepeatNone && pastLast) return;
    PlayCurrent();
}

void Controller::SelectRepeat(int commandId) {
    settings_.Repeat = commandId == ID_REPEAT_NONE  ? RepeatNone
                       : commandId == ID_REPEAT_ALL ? RepeatAll
                                                    : RepeatOne;
    commands_.ShowRepeat(settings_.Repeat);
}

void Controller::CycleRepeat() {
    settings_.Repeat = settings_.Repeat == RepeatNone  ? RepeatAll
                       : settings_.Repeat == RepeatAll ? RepeatOne
                                                       : RepeatNone;
    commands_.ShowRepeat(settings_.Repeat);
}

void Controller::KeepAwakeTick(int timerId) {
    if (timerId == KEEP_AWAKE_TIMER && korv_get_status() == Playing) SimulateUserActivity();
}
