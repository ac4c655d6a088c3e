// SIGTERM (a session's end), SIGINT and SIGHUP close the window as the user
// does, so the playlist and the settings are saved. The handler only writes
// a byte to a pipe; the window's thread reads it and does the rest.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers for the life of this object (one at a time).
    TerminationSignals();
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void requested();

private:
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};
