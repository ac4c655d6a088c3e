#include "app/desktop/single_instance.h"

#include <QLocalSocket>

namespace {

constexpr int CONNECT_TIMEOUT_MS = 1000;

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
            socket->deleteLater();
        emit raiseRequested();
    });
    return true;
}

void SingleInstance::raiseRunning() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(CONNECT_TIMEOUT_MS)) socket.disconnectFromServer();
}
