// A private D-Bus session bus for one test run: dbus-daemon started on its
// own address and named in DBUS_SESSION_BUS_ADDRESS before anything connects,
// ended with the run.
#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QProcess>
#include <QString>
#include <QTest>

#include <optional>

class DBusSession {
public:
    // False when dbus-daemon is not installed or does not start.
    bool start() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(10000)) return false;
        const bool printed = QTest::qWaitFor([this] { return daemon_.canReadLine(); }, 30000);
        address_ = QString::fromLatin1(daemon_.readLine().trimmed());
        if (!printed || address_.isEmpty()) return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLatin1());
        return true;
    }

    ~DBusSession() {
        QDBusConnection::disconnectFromBus(QStringLiteral("test client"));
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }

    // A connection of the test's own, as another program on the bus has.
    QDBusConnection client() const {
        return QDBusConnection::connectToBus(address_, QStringLiteral("test client"));
    }

    // Waits for a call that the same process answers, serving its events.
    template <class... T> static QDBusPendingReply<T...> wait(QDBusPendingCall call) {
        (void)QTest::qWaitFor([&] { return call.isFinished(); }, 30000);
        return call;
    }

private:
    QProcess daemon_;
    QString address_;
};
