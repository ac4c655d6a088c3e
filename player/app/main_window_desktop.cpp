// The main window's desktop additions beside the design's strip, list and
// bars: the seek bar and the volume, the filter, drops from the file
// manager, the media controls, song notifications and the window title.
#include "app/main_window.h"

#include "app/controller.h"
#include "app/desktop/file_drop.h"
#include "app/desktop/mpris.h"
#include "app/desktop/song_notification.h"
#include "app/desktop/window_state.h"
#include "app/display/display_strip.h"
#include "app/display/lyrics_pane.h"
#include "app/display/seek_bar.h"
#include "app/display/volume_control.h"
#include "app/input/command_states.h"
#include "app/input/filter_field.h"
#include "app/playback/engine_transport.h"
#include "app/playback/output_volume.h"
#include "app/playback/transport.h"
#include "app/player_app.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "app/window_media_player.h"

#include <QToolBar>

namespace {

const QString PLAIN_TITLE = QStringLiteral("Quaverly for MIDI");
// How long the strip shows a new volume.
constexpr int VOLUME_SHOWN_MS = 1500;

// showVolume and the timer that clears the strip both build their text here, because the timer
// compares it with what the strip shows. A level of 40 gives "Volume 40 %"; when muted, the level
// is left out.
QString volumeText(int percent, bool muted) {
    return muted ? QStringLiteral("Sound off") : QStringLiteral("Volume %1 %").arg(percent);
}

} // namespace

void MainWindow::buildDesktopWidgets(QToolBar& transportBar) {
    volume_ = new OutputVolume(this);
    seekBar_ = new SeekBar(this);
    lyricsPane_ = new LyricsPane(this);
    lyricsPane_->hide();
    seekBar_->slider().setEnabled(false);
    volumeControl_ = new VolumeControl(*volume_, &transportBar);
    transportBar.addWidget(volumeControl_);
    // The function gives the filter the file name after the last slash, "song.mid" for
    // "/music/a/song.mid". It reads playlist_ when called, not here, and needs an entry to exist
    // at the line asked for.
    filter_ = new FilterField(
        *list_, [this](int line) { return playlist_->entryAt(line)->path.section(u'/', -1); },
        this);

    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    new FileDrop(*this, *list_,
                 [this](const QStringList& paths, int before) { addPaths(paths, before); });
    volumeShown_.setSingleShot(true);
    volumeShown_.setInterval(VOLUME_SHOWN_MS);
}

// Runs after buildDesktopWidgets and once the transport, playlist and controller exist, since the
// connections need both their ends.
void MainWindow::connectDesktop() {
    const Transport* transport = transport_.get();
    connect(transport, &Transport::totalTimeChanged, seekBar_, &SeekBar::setTotal);
    connect(transport, &Transport::positionChanged, seekBar_, &SeekBar::setPosition);
    connect(seekBar_, &SeekBar::seekRequested, controller_.get(), &Controller::SeekTo);
    connect(transport, &Transport::fileLoading, this, [this] { songStarting_ = true; });
    connect(transport, &Transport::playing, this, [this] {
        seekBar_->slider().setEnabled(true);
        showPlayingTitle(true);
        if (songStarting_) announceSong();
        songStarting_ = false;
    });
    // Ending and failing alike leave nothing to seek in. Pausing is not connected here, so a
    // paused song keeps its title and an enabled slider.
    const auto stopped = [this] {
        seekBar_->slider().setEnabled(false);
        showPlayingTitle(false);
    };
    connect(transport, &Transport::ended, this, stopped);
    connect(transport, &Transport::failed, this, stopped);
    // Without this the bar would keep the former song's length until the new song's total time
    // arrives.
    connect(playlist_.get(), &Playlist::entryMadeCurrent, this, [this] {
        seekBar_->setTotal(0);
        seekBar_->setPosition(0);
    });
    connect(volume_, &OutputVolume::changed, this, &MainWindow::showVolume);
    connect(&volumeShown_, &QTimer::timeout, this, [this] {
        // The strip is cleared only while it still shows the present volume's text; a message that
        // replaced it meanwhile stays.
        if (display_->statusText() == volumeText(volume_->percent(), volume_->muted()))
            display_->SetStatus(QString());
    });
    connect(filter_, &FilterField::playRequested, controller_.get(), &Controller::PlayEntry);
    connect(controller_.get(), &Controller::shuffleChanged, this,
            [this](bool on) { commands_->ShowShuffle(on ? 1 : 0); });
    connect(transport, &Transport::lyricsChanged, this, [this] {
        // The pane gets the words first, because showLyricsPane asks the pane whether it has any.
        lyricsPane_->setLyrics(transport_->lyrics());
        // A karaoke song opens the pane by itself.
        if (transport_->lyrics().karaoke && app_.settings.ShowLyrics == 0) toggleLyrics();
        showLyricsPane();
    });
    connect(transport, &Transport::lyricHeard, lyricsPane_, &LyricsPane::setHeard);
}

// The karaoke case in connectDesktop comes through here too, so it changes the setting itself and
// the pane stays wanted for later songs.
void MainWindow::toggleLyrics() {
    app_.settings.ShowLyrics = app_.settings.ShowLyrics != 0 ? 0 : 1;
    commands_->ShowLyrics(app_.settings.ShowLyrics);
    showLyricsPane();
}

void MainWindow::showLyricsPane() {
    lyricsPane_->setVisible(app_.settings.ShowLyrics != 0 && !lyricsPane_->lyrics().isEmpty());
}

// After everything else is up, so the first announcement is of the state
// the window starts in.
void MainWindow::connectMediaControls() {
    mediaPlayer_ = std::make_unique<WindowMediaPlayer>(*this, *volume_);
    mpris_ = new Mpris(*mediaPlayer_, this);
    songNotification_ = new SongNotification(this);
    const auto refresh = [this] { mpris_->refresh(); };
    const Transport* transport = transport_.get();
    // One loop can take these three because the signals have the same type; ended and failed carry
    // arguments and are connected singly.
    for (auto change : {&Transport::playing, &Transport::paused, &Transport::fileLoading})
        connect(transport, change, mpris_, refresh);
    connect(transport, &Transport::ended, mpris_, refresh);
    connect(transport, &Transport::failed, mpris_, refresh);
    connect(transport, &Transport::totalTimeChanged, mpris_, refresh);
    connect(transport, &Transport::lyricsChanged, mpris_, refresh);
    // A position that does not follow on from the last is a jump.
    connect(transport, &Transport::positionChanged, mpris_,
            [this, last = uint32_t{0}](uint32_t seconds) mutable {
                // After 12, another 12 or a 13 is ordinary playing; a 40 or a 5 is reported as a
                // seek. The last position is updated either way, so one jump is reported once.
                if (seconds != last + 1 && seconds != last) mpris_->seeked();
                last = seconds;
            });
    connect(playlist_.get(), &Playlist::currentChanged, mpris_, refresh);
    connect(playlist_.get(), &Playlist::nothingToPlay, mpris_, refresh);
    connect(controller_.get(), &Controller::repeatChanged, mpris_, refresh);
    connect(controller_.get(), &Controller::shuffleChanged, mpris_, refresh);
    connect(volume_, &OutputVolume::changed, mpris_, refresh);
    for (auto rows : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(list_->model(), rows, mpris_, refresh);
}

void MainWindow::showPlayingTitle(bool playing) {
    const QString title = display_->titleText();
    // The title comes from the strip, so the strip must already show the new song when playing
    // arrives. "Waltz" becomes "Waltz – Quaverly"; an empty title falls back to the plain one.
    setWindowTitle(playing && !title.isEmpty() ? title + QStringLiteral(" – Quaverly")
                                               : PLAIN_TITLE);
}

void MainWindow::showVolume(int percent, bool muted) {
    display_->SetStatus(volumeText(percent, muted));
    // Starting a running timer begins its interval anew, so during a series of changes the text
    // stays until 1.5 seconds after the last.
    volumeShown_.start();
}

// Only when it would go unseen, and only when the user asked for it.
void MainWindow::announceSong() {
    if (app_.settings.Notify == 0 || isActiveWindow()) return;
    // Indexes count from 0, so the third of ten entries, index 2, reads "song 3 of 10".
    const int current = playlist_->currentIndex();
    songNotification_->show(
        display_->titleText(),
        QStringLiteral("Quaverly, song %1 of %2").arg(current + 1).arg(playlist_->count()));
}

void MainWindow::keepWindowState() {
    KeepWindowState(*this, app_.settings);
    app_.settings.ColumnWidths = list_->columnWidths();
    app_.settings.CurrentEntry = playlist_->currentIndex();
}

void MainWindow::restoreCurrentEntry() {
    const int saved = app_.settings.CurrentEntry;
    // With 5 entries only 1 to 4 are accepted, so a saved index past the end of a shorter list is
    // ignored. An entry that is already current is not left and made current again.
    if (saved <= 0 || saved >= playlist_->count() || saved == playlist_->currentIndex()) return;
    playlist_->LeaveCurrent();
    playlist_->setCurrent(saved);
    playlist_->MakeCurrent();
}

void MainWindow::addPaths(const QStringList& paths, int before) {
    // Any negative line means the end: with 7 entries, -1 becomes 7.
    playlist_->AddPaths(paths, before < 0 ? playlist_->count() : before);
}
