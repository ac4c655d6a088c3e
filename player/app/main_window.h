// The main window "Quaverly for MIDI": the display strip, the playlist, the
// menu bar with the list buttons and the transport toolbar. Commands arrive
// by id through one table; the transport's and the playlist's signals are
// shown on the strip and the toolbar.
#pragma once

#include "app/desktop/file_dialogs.h"
#include "app/desktop/keep_awake.h"

#include <QMainWindow>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class Accelerators;
class CommandStates;
class Controller;
class DisplayStrip;
class EngineTransport;
class Playlist;
class PlaylistView;
class PlayerApp;
class QToolBar;
class FilterField;
class LyricsPane;
class Mpris;
class OutputVolume;
class SeekBar;
class SongNotification;
class Transport;
class VolumeControl;
class WindowMediaPlayer;
struct PlayerSettings;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Loads the default playlist, adds `givenFiles` to it and plays the
    // first of them. `dialogs` defaults to the desktop's file dialogs.
    MainWindow(PlayerApp& app, const QStringList& givenFiles = {},
               std::unique_ptr<FileDialogs> dialogs = {});

    // Lists with more entries ask before "Clear all" empties them.
    static constexpr int CLEAR_WITHOUT_ASKING = 5;
    ~MainWindow() override;

    // The command table; ids it does not list do nothing.
    void command(int id);
    void bringToFront();
    // Files handed to the player: added at the end, the first played.
    void openGivenFiles(const QStringList& paths);
    // Saves the playlist and the settings, as a session's end asks.
    void saveState();

    Playlist& playlist() const { return *playlist_; }
    Controller& controller() const { return *controller_; }
    Transport& transport() const;
    DisplayStrip& display() const { return *display_; }
    CommandStates& commands() const { return *commands_; }
    const SleepInhibitor& sleepInhibitor() const { return sleepInhibitor_; }
    PlaylistView& list() const { return *list_; }
    PlayerSettings& settings() const;
    OutputVolume& volume() const { return *volume_; }
    SeekBar& seekBar() const { return *seekBar_; }
    VolumeControl& volumeControl() const { return *volumeControl_; }
    FilterField& filter() const { return *filter_; }
    Mpris& mpris() const { return *mpris_; }
    LyricsPane& lyricsPane() const { return *lyricsPane_; }

    // Adds what was dropped before line `before` (-1: at the end).
    void addPaths(const QStringList& paths, int before = -1);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWidgets();
    void buildCommandTable();
    void connectTransport();
    void connectPlaylist();
    void connectList();
    // The title of the current entry, or none, at its start.
    void showEntry(const QString& title);
    void clearAll();
    void updateListCommands();
    void toggleKeyCtrl();
    // The MIDI information of the selected entry.
    void showInformation();
    // The options dialog; it stops a playing song before the options change.
    void showOptions();
    // The About box, modal to the window.
    void showAbout();
    void shutDown();

    // The desktop's additions (main_window_desktop.cpp): seek bar, volume,
    // filter, drops, shuffle, media controls, notifications, window title.
    void buildDesktopWidgets(QToolBar& transportBar);
    void connectDesktop();
    void connectMediaControls();
    void showPlayingTitle(bool playing);
    void toggleLyrics();
    // Shown while the song has words and the user wants them.
    void showLyricsPane();
    void showVolume(int percent, bool muted);
    void announceSong();
    void restoreCurrentEntry();
    // Size, place and current entry into the settings, to be saved.
    void keepWindowState();

    PlayerApp& app_;
    DisplayStrip* display_ = nullptr;
    PlaylistView* list_ = nullptr;
    OutputVolume* volume_ = nullptr;
    SeekBar* seekBar_ = nullptr;
    LyricsPane* lyricsPane_ = nullptr;
    VolumeControl* volumeControl_ = nullptr;
    FilterField* filter_ = nullptr;
    Mpris* mpris_ = nullptr;
    SongNotification* songNotification_ = nullptr;
    std::unique_ptr<WindowMediaPlayer> mediaPlayer_;
    QTimer volumeShown_;
    bool songStarting_ = false; // a song loads: its "playing" is a start, not a resume
    std::unique_ptr<CommandStates> commands_;
    std::unique_ptr<FileDialogs> dialogs_;
    std::unique_ptr<EngineTransport> transport_;
    std::unique_ptr<Playlist> playlist_;
    std::unique_ptr<Controller> controller_;
    std::unique_ptr<Accelerators> accelerators_;
    SleepInhibitor sleepInhibitor_;
    std::map<int, std::function<void()>> commandTable_;
    bool closed_ = false;
};
