// Only one player runs at a time. The first holds the lock "QUAVERLYMIDI"
// and listens on the local socket of that name; a later start finds the lock
// taken, asks the first to come to the front, and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr const char* NAME = "QUAVERLYMIDI";

    // Uses the lock and socket in `folder`.
    explicit SingleInstance(const QString& folder);

    // True for the first player; held until this object is destroyed.
    bool acquire();
    // From a later start: asks the running player to raise its window.
    void raiseRunning() const;

signals:
    void raiseRequested();

private:
    QString socketPath_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};
