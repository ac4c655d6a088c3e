// While music plays the player inhibits system sleep through the desktop
// portal, and gives it up when playing stops; it never pokes the screen
// saver, so the screen blanks and locks as the user set it. A stand-in
// portal answers on the private session bus that dbus-run-session gives.
#include "player_run.h"

#include "app/desktop/keep_awake.h"
#include "app/input/commands.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QTest>

namespace {

const QString PORTAL = QStringLiteral("org.freedesktop.portal.Desktop");
const QString REQUEST = QStringLiteral("/org/freedesktop/portal/desktop/request/test/1");

// Answers Inhibit with a request object and notes every call it receives.
class FakePortal : public QDBusVirtualObject {
public:
    QStringList calls;       // "Inhibit FLAGS" or "Close PATH"
    QStringList screenSaver; // calls to the screen saver, if any

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == u"Inhibit") {
            calls << QStringLiteral("Inhibit %1").arg(message.arguments().value(1).toUInt());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(REQUEST))));
        } else if (message.member() == u"Close") {
            calls << QStringLiteral("Close ") + message.path();
            connection.send(message.createReply());
        } else {
            screenSaver << message.member();
        }
        return true;
    }
};

} // namespace

class KeepAwakeTest : public QObject {
    Q_OBJECT

private slots:
    void sleepIsInhibitedOnlyWhilePlaying() {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        if (!bus.isConnected()) QSKIP("needs a session bus (dbus-run-session)");
        FakePortal portal;
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                          &portal, QDBusConnection::SubPath));
        QVERIFY(bus.registerService(PORTAL));
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &portal));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("long.mid"), "Long", 60)});
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.window->sleepInhibitor().held(); }));
        QCOMPARE(portal.calls, QStringList{QStringLiteral("Inhibit 4")}); // suspend only

        run.window->command(ID_PLAY_PAUSE); // paused: released
        QVERIFY(PlayerRun::waitUntil([&] { return portal.calls.size() == 2; }));
        QCOMPARE(portal.calls.last(), QStringLiteral("Close ") + REQUEST);
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return portal.calls.size() == 3; }));
        run.window->command(ID_STOP);
        QVERIFY(PlayerRun::waitUntil([&] { return portal.calls.size() == 4; }));
        QVERIFY(!run.window->sleepInhibitor().held());
        QTest::qWait(200);
        QVERIFY(portal.screenSaver.isEmpty());
        bus.unregisterService(PORTAL);
    }
};

QTEST_MAIN(KeepAwakeTest)
#include "keep_awake_test.moc"
