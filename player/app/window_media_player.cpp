/*
 * Answers each question of the media controls by asking the window's transport, playlist and
 * settings, or the output volume, at the moment of the call; nothing is cached. Play, stop, skip,
 * repeat and shuffle requests become window commands, while seeking, volume, opening files,
 * raising and closing are direct calls. Times are microseconds on the controls' side and whole
 * seconds on the player's. The object holds two references and owns neither target, so both must
 * outlive it.
 */
#include "app/window_media_player.h"

#include "app/controller.h"
#include "app/display/clock_text.h"
#include "app/input/commands.h"
#include "app/main_window.h"
#include "app/playback/output_volume.h"
#include "app/playback/transport.h"
#include "app/player_app.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"

#include <cmath>

namespace {

// Being 64-bit keeps the products whole: one hour is 3,600,000,000 microseconds, already too much
// for 32 bits.
constexpr int64_t MICROSECONDS = 1'000'000;

} // namespace

WindowMediaPlayer::WindowMediaPlayer(MainWindow& window, OutputVolume& volume)
    : window_(window), volume_(volume) {}

MediaPlayer::Status WindowMediaPlayer::status() const {
    switch (window_.transport().status()) {
    case Transport::Playing:
        return Status::Playing;
    case Transport::Paused:
        return Status::Paused;
    case Transport::Stopped:
        break;
    }
    // Reached through the break for Stopped, and also by a value outside the three cases.
    return Status::Stopped;
}

MediaPlayer::Loop WindowMediaPlayer::loop() const {
    switch (window_.settings().Repeat) {
    case RepeatAll:
        return Loop::Playlist;
    case RepeatOne:
        return Loop::Track;
    default:
        return Loop::None;
    }
}

void WindowMediaPlayer::setLoop(Loop loop) {
    window_.command(loop == Loop::Playlist ? ID_REPEAT_ALL
                    : loop == Loop::Track  ? ID_REPEAT_ONE
                                           : ID_REPEAT_NONE);
}

bool WindowMediaPlayer::shuffle() const {
    return window_.settings().Shuffle != 0;
}

void WindowMediaPlayer::setShuffle(bool on) {
    // The command carries no on or off value, so it is sent just when the wanted state differs
    // from the current one.
    if (on != shuffle()) window_.command(ID_SHUFFLE);
}

// The song shown in the strip: its title, else its file name, as the list
// shows it.
std::optional<MediaTrack> WindowMediaPlayer::track() const {
    const Playlist& playlist = window_.playlist();
    const int current = playlist.currentIndex();
    const PlaylistEntry* entry = playlist.entryAt(current);
    // Leaves before the list row is looked up, so the row is read only for an index that has an
    // entry. The number reported is one-based: index 0 gives track 1.
    if (entry == nullptr) return std::nullopt;
    return MediaTrack{
        current + 1, playlist.listView->item(current)->text(PlaylistView::TitleColumn), entry->path,
        int64_t{SongLength(window_.transport().totalTime())} * MICROSECONDS,
        window_.transport().lyrics().text()};
}

int64_t WindowMediaPlayer::positionUs() const {
    return int64_t{window_.transport().position()} * MICROSECONDS;
}

double WindowMediaPlayer::volume() const {
    return volume_.muted() ? 0.0 : volume_.percent() / 100.0;
}

void WindowMediaPlayer::setVolume(double volume) {
    // Rounds instead of truncating: 0.29 * 100 is slightly under 29 in floating point and would
    // otherwise become 28.
    volume_.setPercent(static_cast<int>(std::lround(volume * 100)));
}

bool WindowMediaPlayer::hasEntries() const {
    return window_.playlist().count() > 0;
}

void WindowMediaPlayer::play() {
    window_.command(ID_PLAY_PAUSE); // the controls ask only when not playing
}

void WindowMediaPlayer::pause() {
    window_.command(ID_PLAY_PAUSE); // the controls ask only while playing
}

void WindowMediaPlayer::playPause() {
    window_.command(ID_PLAY_PAUSE);
}

void WindowMediaPlayer::stop() {
    window_.command(ID_STOP);
}

void WindowMediaPlayer::next() {
    window_.command(ID_NEXT);
}

void WindowMediaPlayer::previous() {
    window_.command(ID_PREVIOUS);
}

void WindowMediaPlayer::seekTo(int64_t positionUs) {
    // Integer division drops the part of a second: 2,999,999 microseconds seeks to second 2.
    window_.controller().SeekTo(static_cast<uint32_t>(positionUs / MICROSECONDS));
}

void WindowMediaPlayer::openFile(const QString& path) {
    window_.openGivenFiles({path});
}

void WindowMediaPlayer::raise() {
    window_.bringToFront();
}

void WindowMediaPlayer::quit() {
    window_.close();
}
