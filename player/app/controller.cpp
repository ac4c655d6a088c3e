/*
 * Turns the user's commands and the transport's signals into a choice of the current playlist
 * entry and calls of the transport. Next and the end of a song take their entry from following(),
 * which reads either the list or the shuffled order; PlayCurrent() then starts whatever entry is
 * current. Two members carry state from one event to a later one: `stopRequested_` tells the end
 * of a song that a command caused it, and `failures_` ends a run of songs that cannot be played.
 */
#include "app/controller.h"

#include "app/input/commands.h"
#include "app/playback/output_volume.h"
#include "app/playback/transport.h"
#include "app/playlist/playlist.h"
#include "settings/player_settings.h"

#include <QTimer>

#include <algorithm>

// The four objects are held by reference and have to outlive the controller. The failure count
// goes back to 0 once a song really plays, not when one is merely started.
Controller::Controller(Playlist& playlist, Transport& transport, PlayerSettings& settings,
                       OutputVolume& volume)
    : playlist_(playlist), transport_(transport), settings_(settings), volume_(volume) {
    followList();
    connect(&transport_, &Transport::playing, this, [this] { failures_ = 0; });
    connect(&transport_, &Transport::ended, this, &Controller::OnTrackEnd);
    connect(&transport_, &Transport::failed, this, &Controller::OnPlayFailed);
}

void Controller::PlayCurrent() {
    const PlaylistEntry* entry = playlist_.entryAt(playlist_.currentIndex());
    if (entry == nullptr) return;
    transport_.play(playlist_.PlayPath(*entry));
    // Cleared so that an earlier stop does not keep the end of this song from advancing.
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
    // Set before the stop, so that an `ended` signal sent from within stop() already finds it.
    stopRequested_ = true;
    transport_.stop();
}

// The shuffled order keeps pointing at the same entries while lines come,
// go and move.
void Controller::followList() {
    connect(&playlist_, &Playlist::linesInserted, this,
            [this](int first, int count) { shuffle_.inserted(first, count); });
    connect(&playlist_, &Playlist::linesRemoved, this,
            [this](int first, int count) { shuffle_.removed(first, count); });
    connect(&playlist_, &Playlist::lineMoved, this,
            [this](int from, int to) { shuffle_.moved(from, to); });
}

ShuffleOrder& Controller::shuffle() {
    // The signals connected in followList() keep both sizes equal. When they differ, the order no
    // longer fits the list and a new round is made from the current entry.
    if (shuffle_.size() != playlist_.count())
        shuffle_.newRound(playlist_.count(), playlist_.currentIndex());
    return shuffle_;
}

// In list order the entry after the last is the first: with 3 entries and entry 2 current, `next`
// is 3, which is beyond 2, so `roundOver` is set and 0 returned.
int Controller::following(bool& roundOver) {
    const int count = playlist_.count();
    if (settings_.Shuffle == 0) {
        const int next = playlist_.currentIndex() + 1;
        roundOver = next > count - 1;
        return roundOver ? 0 : next;
    }
    int next = shuffle().next();
    // A negative answer means that the round is used up. A fresh one is begun at once, so the
    // caller gets an entry along with `roundOver`.
    roundOver = next < 0;
    if (roundOver) {
        shuffle_.newRound(count, -1);
        next = shuffle_.next();
    }
    return next;
}

// Leaves the current entry for `index` and plays it if a song was playing.
void Controller::moveTo(int index) {
    failures_ = 0;
    // LeaveCurrent() has to run while the old entry is still current, and MakeCurrent() after the
    // new one has been set.
    playlist_.LeaveCurrent();
    playlist_.setCurrent(index);
    playlist_.MakeCurrent();
    shuffle().playing(index);
    // A paused song counts as well: the new entry starts playing instead of staying paused.
    if (transport_.status() != Transport::Stopped) PlayCurrent();
}

void Controller::NextTrack() {
    if (playlist_.count() == 0) return;
    bool roundOver = false;
    moveTo(following(roundOver));
}

// Beyond 2 seconds the song starts again; at 2 or less, or when stopped, the entry before it is
// chosen. In list order the first entry wraps to the last: with 4 entries, 0 leads to 3.
void Controller::PreviousTrack() {
    if (transport_.status() != Transport::Stopped &&
        transport_.position() > RESTART_AFTER_SECONDS) {
        PlayCurrent();
        return;
    }
    if (playlist_.count() == 0) return;
    if (settings_.Shuffle != 0) {
        // Back through the songs played; the round's first stays.
        const int previous = shuffle().previous();
        moveTo(previous < 0 ? playlist_.currentIndex() : previous);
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
    // Both edges count, so x == width asks for the very end.
    if (width <= 0 || x < 0 || x > width) return;
    // The division is done in double, as whole numbers would give 0 for nearly every x. At x = 150
    // of 300 in a song of 120 seconds the target is 60.
    const auto target =
        static_cast<int32_t>(static_cast<double>(x) / width * transport_.totalTime());
    SeekTo(static_cast<uint32_t>(target));
}

void Controller::SeekTo(uint32_t seconds) {
    if (transport_.status() != Transport::Stopped) transport_.seek(static_cast<int32_t>(seconds));
}

void Controller::VolumeUp() {
    volume_.step(VOLUME_STEP);
}

void Controller::VolumeDown() {
    volume_.step(-VOLUME_STEP);
}

void Controller::PlaySelected() {
    const int line = playlist_.selectedLine();
    if (line >= 0) PlayEntry(line);
}

// Unlike moveTo(), this starts the entry even when nothing was playing. The index is checked
// first, so a wrong one leaves the current song and the failure count alone.
void Controller::PlayEntry(int index) {
    if (playlist_.entryAt(index) == nullptr) return;
    failures_ = 0;
    playlist_.LeaveCurrent();
    playlist_.setCurrent(index);
    playlist_.MakeCurrent();
    shuffle().playing(index);
    PlayCurrent();
}

// The current entry changes even when the answer is false: with 3 entries, no repeat and entry 2
// ending, entry 0 becomes current but is not started.
bool Controller::advance() {
    bool pastLast = false;
    const int next = following(pastLast);
    playlist_.LeaveCurrent();
    playlist_.setCurrent(next);
    playlist_.MakeCurrent();
    // Without repeat the list ends on its first entry, stopped; any other
    // mode (a stored value out of range too) goes on like "Repeat All".
    return !(settings_.Repeat == RepeatNone && pastLast);
}

void Controller::OnTrackEnd(bool abandoned) {
    if (stopRequested_ || abandoned) {
        // The flag is used up by one end of song, so the following one advances again.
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
    // Passing `this` as the context drops the call if the controller is destroyed during the
    // pause.
    QTimer::singleShot(SKIP_PAUSE_MS, this, [this, failedIndex] {
        // The user may have chosen another song or stopped meanwhile.
        if (playlist_.currentIndex() != failedIndex || stopRequested_ ||
            transport_.status() != Transport::Stopped)
            return;
        if (advance()) PlayCurrent();
    });
}

void Controller::SelectRepeat(int commandId) {
    // Any command other than the first two selects RepeatOne.
    settings_.Repeat = commandId == ID_REPEAT_NONE  ? RepeatNone
                       : commandId == ID_REPEAT_ALL ? RepeatAll
                                                    : RepeatOne;
    emit repeatChanged(settings_.Repeat);
}

void Controller::CycleRepeat() {
    // The cycle is none, all, one, none; a stored value out of range goes to none.
    settings_.Repeat = settings_.Repeat == RepeatNone  ? RepeatAll
                       : settings_.Repeat == RepeatAll ? RepeatOne
                                                       : RepeatNone;
    emit repeatChanged(settings_.Repeat);
}

void Controller::SetShuffle(bool on) {
    settings_.Shuffle = on ? 1 : 0;
    // A new round begins with the song that is current.
    shuffle_.newRound(playlist_.count(), playlist_.currentIndex());
    emit shuffleChanged(on);
}

void Controller::DeleteSelected() {
    // Asked before the deletion, while the selection and the current entry are still in the list.
    if (playlist_.selectionHoldsCurrent()) StopPlayback();
    playlist_.DeleteSelected();
}

void Controller::ClearAll() {
    StopPlayback();
    playlist_.ClearAll();
}

void Controller::StopAndWait() {
    if (transport_.status() != Transport::Stopped) StopPlayback();
    // Waits even when the status is already stopped, since the engine may not have let go of the
    // song yet.
    transport_.waitUntilIdle();
}
