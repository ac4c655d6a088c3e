// Only one player runs at a time. The first holds the lock "QUAVERLYMIDI"
// and listens on the local socket of that name; a later start finds the lock
// taken, hands the first its files (or asks it to come to the front), and
// ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr const char* NAME = "QUAVERLYMIDI";
    // The most a later start may hand over: far more paths than anyone gives.
    static constexpr qint64 MAX_MESSAGE_BYTES = 16 << 20;

    // Uses the lock and socket in `folder`.
    explicit SingleInstance(const QString& folder);

    // True for the first player; held until this object is destroyed.
    bool acquire();
    // From a later start: hands the running player `files` (absolute paths)
    // and asks it to raise its window. False when it could not be reached.
    bool handOver(const QStringList& files) const;

signals:
    void raiseRequested();
    // A later start gave these files.
    void filesGiven(const QStringList& files);

private:
    void receive(class QLocalSocket* socket);

    QString socketPath_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};
