// A media player for the media controls' tests and benchmark: its state is
// what the caller sets, and it records what it was asked to do.
#pragma once

#include "app/desktop/mpris.h"

#include <QStringList>

// Records what the controls asked for; its state is what the test sets.
class FakePlayer : public MediaPlayer {
public:
    Status status_ = Status::Stopped;
    Loop loop_ = Loop::None;
    bool shuffle_ = false;
    std::optional<MediaTrack> track_;
    int64_t position_ = 0;
    double volume_ = 0.5;
    QStringList calls;

    Status status() const override { return status_; }
    Loop loop() const override { return loop_; }
    void setLoop(Loop loop) override { loop_ = loop; }
    bool shuffle() const override { return shuffle_; }
    void setShuffle(bool on) override { shuffle_ = on; }
    std::optional<MediaTrack> track() const override { return track_; }
    int64_t positionUs() const override { return position_; }
    double volume() const override { return volume_; }
    void setVolume(double volume) override { volume_ = volume; }
    bool hasEntries() const override { return track_.has_value(); }
    void play() override { calls << QStringLiteral("play"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void playPause() override { calls << QStringLiteral("playPause"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void next() override { calls << QStringLiteral("next"); }
    void previous() override { calls << QStringLiteral("previous"); }
    void seekTo(int64_t us) override { calls << QStringLiteral("seekTo ") + QString::number(us); }
    void openFile(const QString& path) override { calls << QStringLiteral("open ") + path; }
    void raise() override { calls << QStringLiteral("raise"); }
    void quit() override { calls << QStringLiteral("quit"); }
};
