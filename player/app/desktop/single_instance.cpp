#include "app/desktop/single_instance.h"

#include <QLocalSocket>

#include <memory>

namespace {

constexpr int CONNECT_TIMEOUT_MS = 1000;
constexpr int SEND_TIMEOUT_MS = 5000;

// The files of a message: UTF-8 paths, each ended by a NUL (a path may hold
// any other byte, a line feed too).
QByteArray message(const QStringList& files) {
    QByteArray bytes;
    for (const QString& file : files)
        bytes += file.toUtf8() + '\0';
    return bytes;
}

QStringList files(const QByteArray& message) {
    QStringList paths;
    for (const QByteArray& part : message.split('\0'))
        if (!part.isEmpty()) paths << QString::fromUtf8(part);
    return paths;
}

} // namespace

SingleInstance::SingleInstance(const QString& folder)
    : socketPath_(folder + u'/' + QLatin1StringView(NAME)),
      lock_(folder + u'/' + QLatin1StringView(NAME) + QLatin1StringView(".lock")) {}

bool SingleInstance::acquire() {
    // A lock left by a player that crashed is taken over (its process is gone).
    if (!lock_.tryLock(0)) return false;
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath_);
    server_->listen(socketPath_);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            receive(socket);
    });
    return true;
}

// The message ends when the later start disconnects; one that grows beyond
// any sensible size is dropped unread.
void SingleInstance::receive(QLocalSocket* socket) {
    const auto received = std::make_shared<QByteArray>(); // lives as long as the connections
    connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
        *received += socket->readAll();
        if (received->size() > MAX_MESSAGE_BYTES) socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
        *received += socket->readAll();
        const QStringList given =
            received->size() > MAX_MESSAGE_BYTES ? QStringList() : files(*received);
        socket->deleteLater();
        emit raiseRequested();
        if (!given.isEmpty()) emit filesGiven(given);
    });
}

bool SingleInstance::handOver(const QStringList& files) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(CONNECT_TIMEOUT_MS)) return false;
    socket.write(message(files));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(SEND_TIMEOUT_MS)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(SEND_TIMEOUT_MS);
    return true;
}
