// The main window "Quaverly for MIDI": the display strip, the playlist, the
// menu bar with the list buttons and the transport toolbar. Commands arrive
// by id through one table; the transport's and the playlist's signals are
// shown on the strip and the toolbar.
#pragma once

#include "app/desktop/file_dialogs.h"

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
class PlayerApp;
class QListWidget;
class Transport;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Plays `commandLinePath` at once when it is given, else loads the default
    // playlist. `dialogs` defaults to the desktop's file dialogs.
    MainWindow(PlayerApp& app, const QString& commandLinePath,
               std::unique_ptr<FileDialogs> dialogs = {});
    ~MainWindow() override;

    // The command table; ids it does not list do nothing.
    void command(int id);
    void bringToFront();

    Playlist& playlist() const { return *playlist_; }
    Controller& controller() const { return *controller_; }
    Transport& transport() const;
    DisplayStrip& display() const { return *display_; }
    CommandStates& commands() const { return *commands_; }
    QListWidget& list() const { return *list_; }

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
    void startPlaylist(const QString& commandLinePath);
    void updateListCommands();
    void toggleKeyCtrl();
    // The MIDI information of the selected entry.
    void showInformation();
    // The options dialog; it stops a playing song before the options change.
    void showOptions();
    // The About box, modal to the window.
    void showAbout();
    void shutDown();

    PlayerApp& app_;
    DisplayStrip* display_ = nullptr;
    QListWidget* list_ = nullptr;
    std::unique_ptr<CommandStates> commands_;
    std::unique_ptr<FileDialogs> dialogs_;
    std::unique_ptr<EngineTransport> transport_;
    std::unique_ptr<Playlist> playlist_;
    std::unique_ptr<Controller> controller_;
    std::unique_ptr<Accelerators> accelerators_;
    QTimer keepAwakeTimer_;
    std::map<int, std::function<void()>> commandTable_;
    bool closed_ = false;
};
