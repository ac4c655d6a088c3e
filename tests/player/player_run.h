// A real player (PlayerApp and MainWindow) on fresh settings, data and
// runtime folders and a tiny patch set of its own, with file dialogs that
// answer what a test prepared, and helpers that write songs and wait for the
// engine's notifications.
#pragma once

#include "app/desktop/file_dialogs.h"
#include "app/main_window.h"
#include "app/player_app.h"

#include "korvsynth.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class PreparedDialogs : public FileDialogs {
public:
    QStringList files;
    QString playlist;
    std::optional<QString> folder;

    QStringList OpenFiles(const QString&) override { return files; }
    QString OpenPlaylist(const QString&) override { return playlist; }
    QString SavePlaylist(const QString&) override { return playlist; }
    std::optional<QString> SelectFolder(int32_t&) override { return folder; }
};

// Keeps the engine notifications that reach a window, in their order.
class NotificationLog : public QObject {
public:
    int count(uint32_t message) const;
    // The wparam of each `message` received, oldest first.
    QList<uintptr_t> parameters(uint32_t message) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<std::pair<uint32_t, uintptr_t>> received_;
};

// The title column of every line of the window's list, top to bottom.
QStringList LineTexts(const MainWindow& window);

class PlayerRun {
public:
    PlayerRun();
    ~PlayerRun();

    // Makes PlayerApp (engine and settings) and then the main window. The
    // settings name the run's own patch set unless they name another.
    void start(const QStringList& givenFiles = {});
    // Closes the window as the user does, then ends the application.
    void stop();

    // A MIDI file in the songs folder: one note held for `seconds`, and a
    // track name when `title` is not empty.
    QString song(const QString& name, const std::string& title = {}, int seconds = 3) const;
    QString file(const QString& name, const QByteArray& content) const;
    QString settingsFile() const;
    QString defaultPlaylist() const;
    QString tempFolder() const;

    // Adds files as "Open..." does.
    void open(const QStringList& paths);
    // Starts the player and opens short songs, one for each title, named
    // after it ("A" in a.mid).
    void startWithSongs(const QStringList& titles);
    // Waits, handling the engine's notifications, until `condition` holds.
    static bool waitUntil(const std::function<bool()>& condition);
    // Runs `action`, then waits until the window has handled `message` once
    // more than before.
    bool handles(uint32_t message, const std::function<void()>& action);
    // Hands the transport an engine notification as the engine posts it.
    void notify(uint32_t message, uintptr_t wparam);
    // The song sounds and its start was shown ("Pause" offered).
    bool playing() const;
    // The engine was paused and it was shown ("Unpause" offered).
    bool paused() const;
    // No song plays and its end, if any, was handled.
    bool stopped() const;
    int current() const;

    QString playPauseText() const;

    QTemporaryDir home;
    PreparedDialogs* dialogs = nullptr;
    std::unique_ptr<PlayerApp> app;
    std::unique_ptr<MainWindow> window;
    NotificationLog notifications;
};

std::string midiSong(const std::string& title, int seconds);
// The whole file; empty when it cannot be read.
QByteArray readAll(const QString& path);
EngineConfig engineConfig();
// A dark theme as Fusion shows it, for the pictures and the icon tests.
QPalette darkPalette();

// Runs `action` on the next modal dialog of type `Dialog` as soon as it shows,
// for code that runs its dialog with exec(). The action must close it.
template <class Dialog> void onModal(std::function<void(Dialog&)> action) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action = std::move(action)] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            action(*dialog);
        }
    });
    poll->start();
}
