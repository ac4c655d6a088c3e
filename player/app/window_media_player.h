// The main window's player as the media controls see it: what plays, its
// place and length, the repeat and shuffle modes and the volume; every
// command goes through the window's command table, as a click would.
#pragma once

#include "app/desktop/mpris.h"

class MainWindow;
class OutputVolume;

class WindowMediaPlayer : public MediaPlayer {
public:
    WindowMediaPlayer(MainWindow& window, OutputVolume& volume);

    Status status() const override;
    Loop loop() const override;
    void setLoop(Loop loop) override;
    bool shuffle() const override;
    void setShuffle(bool on) override;
    std::optional<MediaTrack> track() const override;
    int64_t positionUs() const override;
    double volume() const override;
    void setVolume(double volume) override;
    bool hasEntries() const override;

    void play() override;
    void pause() override;
    void playPause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void seekTo(int64_t positionUs) override;
    void openFile(const QString& path) override;
    void raise() override;
    void quit() override;

private:
    MainWindow& window_;
    OutputVolume& volume_;
};
