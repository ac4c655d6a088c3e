#include "app/controller.h"

#include "app/input/commands.h"
#include "app/playback/transport.h"
#include "app/playlist/playlist.h"
#include "settings/player_settings.h"

#include "platform/wave_out.h"

#include <QTimer>

#include <algorithm>

namespace {

uint32_t steppedChannel(uint32_t level, int step) {
    return static_cast<uint32_t>(std::clamp(static_cast<int>(level) + step, 0, 0xFFFF));
}

} // namespace

uint32_t SteppedVolume(uint32_t volume, int step) {
    return steppedChannel(volume & 0xFFFF, step) | steppedChannel(volume >> 16, step) << 16;
}

Controller::Controller(Playlist& playlist, Transport& transport, PlayerSettings& settings)
    : playlist_(playlist), transport_(transport), settings_(settings) {
    connect(&transport_, &Transport::playing, this, [this] { failures_ = 0; });
    connect(&transport_, &Transport::ended, this, &Controller::OnTrackEnd);
    connect(&transport_, &Transport::failed, this, &Controller::OnPlayFailed);
}

void Controller::PlayCurrent() {
    const PlaylistEntry* entry = playlist_.entryAt(playlist_.currentIndex());
    if (entry == nullptr) return;
    transport_.play(playlist_.PlayPath(*entry));
    stopRequested_ = false;
}

void Controller::PlayPause() {
    if (playlist_.count() == 0) return;
    failures_ = 0;
    if (transport_.status() == Transport::Stopped)
        PlayCurrent();
    else
        transport_.pause();
}

void Controller::StopPlayback() {
    stopRequested_ = true;
    transport_.stop();
}

// Leaves the current entry for `index` and plays it if a song was playing.
void Controller::moveTo(int index) {
    failures_ = 0;
    playlist_.LeaveCurrent();
    playlist_.setCurrent(index);
    playlist_.MakeCurrent();
    if (transport_.status() != Transport::Stopped) PlayCurrent();
}

void Controller::NextTrack() {
    if (playlist_.count() == 0) return;
    const int next = playlist_.currentIndex() + 1;
    moveTo(next > playlist_.count() - 1 ? 0 : next);
}

void Controller::PreviousTrack() {
    if (transport_.status() != Transport::Stopped &&
        transport_.position() > RESTART_AFTER_SECONDS) {
        PlayCurrent();
        return;
    }
    const int previous = playlist_.currentIndex() - 1;
    moveTo(previous < 0 ? playlist_.count() - 1 : previous);
}

void Controller::FastForward() {
    if (transport_.status() == Transport::Playing) transport_.fastForward(SKIP_SECONDS);
}

void Controller::Rewind() {
    if (transport_.status() == Transport::Playing) transport_.rewind(SKIP_SECONDS);
}

void Controller::SeekAt(int x, int width) {
    if (width <= 0 || x < 0 || x > width) return;
    const auto target =
        static_cast<int32_t>(static_cast<double>(x) / width * transport_.totalTime());
    if (transport_.status() != Transport::Stopped) transport_.seek(target);
}

void Controller::VolumeUp() {
    platform::wave_out_set_volume(SteppedVolume(platform::wave_out_get_volume(), VOLUME_STEP));
}

void Controller::VolumeDown() {
    platform::wave_out_set_volume(SteppedVolume(platform::wave_out_get_volume(), -VOLUME_STEP));
}

void Controller::PlaySelected() {
    const int line = playlist_.selectedLine();
    if (line >= 0) PlayEntry(line);
}

void Controller::PlayEntry(int index) {
    if (playlist_.entryAt(index) == nullptr) return;
    failures_ = 0;
    playlist_.LeaveCurrent();
    playlist_.setCurrent(index);
    playlist_.MakeCurrent();
    PlayCurrent();
}

bool Controller::advance() {
    const bool pastLast = playlist_.currentIndex() + 1 > playlist_.count() - 1;
    playlist_.LeaveCurrent();
    playlist_.setCurrent(pastLast ? 0 : playlist_.currentIndex() + 1);
    playlist_.MakeCurrent();
    // Without repeat the list ends on its first entry, stopped; any other
    // mode (a stored value out of range too) goes on like "Repeat All".
    return !(settings_.Repeat == RepeatNone && pastLast);
}

void Controller::OnTrackEnd(bool abandoned) {
    if (stopRequested_ || abandoned) {
        stopRequested_ = false;
        return;
    }
    if (settings_.Repeat == RepeatOne) {
        PlayCurrent();
        return;
    }
    if (advance()) PlayCurrent();
}

void Controller::OnPlayFailed() {
    // The same song again would fail again; a whole round of failures
    // means nothing in the list plays.
    if (settings_.Repeat == RepeatOne || ++failures_ >= playlist_.count()) {
        failures_ = 0;
        return;
    }
    const int failedIndex = playlist_.currentIndex();
    QTimer::singleShot(SKIP_PAUSE_MS, this, [this, failedIndex] {
        // The user may have chosen another song or stopped meanwhile.
        if (playlist_.currentIndex() != failedIndex || stopRequested_ ||
            transport_.status() != Transport::Stopped)
            return;
        if (advance()) PlayCurrent();
    });
}

void Controller::SelectRepeat(int commandId) {
    settings_.Repeat = commandId == ID_REPEAT_NONE  ? RepeatNone
                       : commandId == ID_REPEAT_ALL ? RepeatAll
                                                    : RepeatOne;
    emit repeatChanged(settings_.Repeat);
}

void Controller::CycleRepeat() {
    settings_.Repeat = settings_.Repeat == RepeatNone  ? RepeatAll
                       : settings_.Repeat == RepeatAll ? RepeatOne
                                                       : RepeatNone;
    emit repeatChanged(settings_.Repeat);
}

void Controller::DeleteSelected() {
    const PlaylistEntry* selected = playlist_.entryAt(playlist_.selectedLine());
    if (selected != nullptr && selected->isCurrent) StopPlayback();
    playlist_.DeleteSelected();
}

void Controller::ClearAll() {
    StopPlayback();
    playlist_.ClearAll();
}

void Controller::StopAndWait() {
    if (transport_.status() != Transport::Stopped) StopPlayback();
    transport_.waitUntilIdle();
}
