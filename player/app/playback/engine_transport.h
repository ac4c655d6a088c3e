// The transport on the real engine: the only code of the player that calls
// korv_play, korv_pause, korv_stop, korv_ff, korv_rew, korv_seek and
// korv_get_status, and the receiver of the engine's notifications.
#pragma once

#include "app/playback/transport.h"

#include <QTimer>

#include <cstdint>

class EngineTransport : public Transport {
    Q_OBJECT

public:
    // A song that loads no further for this long after the engine went
    // idle was given up by the engine.
    static constexpr int LOADING_CHECK_MS = 100;
    static constexpr int IDLE_WAIT_MS = 5000;

    // Becomes the engine's window: its notifications arrive here.
    EngineTransport();
    ~EngineTransport() override;

    void play(const QString& path) override;
    void pause() override;
    void stop() override;
    void fastForward(int32_t seconds) override;
    void rewind(int32_t seconds) override;
    void seek(int32_t seconds) override;
    Status status() const override;
    bool waitUntilIdle() override;

    // One engine notification, NOTIFY_* with its wparam; others are ignored.
    void notify(uint32_t message, uintptr_t wparam);

protected:
    bool event(QEvent* event) override;

private:
    void songStarted();
    void checkLoading();
    void fail(const QString& reason);

    // A stop was asked for: the engine may still wind the song down, but
    // for every command the song is over.
    bool stopping_ = false;
    // A new song was asked for: an end that arrives before that song starts
    // loading belongs to the song it replaced.
    bool superseded_ = false;
    QString path_; // the song last handed to the engine
    QTimer loadingCheck_;
    int idleChecks_ = 0;
};
