/*
 * Holds a suspend inhibition that follows the last value given to setPlaying(). The request goes
 * out asynchronously to the portal or to logind, and asking_ stays set until the answer arrives,
 * so a second one is not sent meanwhile. Each granted answer is checked against wanted_, because
 * playing may have stopped in between; release() then gives back what was granted.
 */
#include "app/desktop/keep_awake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString REASON = QStringLiteral("Playing music");
constexpr uint32_t PORTAL_SUSPEND = 4;

// Counts only a portal that is running now. One the bus could start on demand reads as absent, and
// so does a failed query, whose value() is false.
bool portalPresent() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() != nullptr &&
           bus.interface()->isServiceRegistered(PORTAL_SERVICE).value();
}

} // namespace

SleepInhibitor::~SleepInhibitor() {
    wanted_ = false;
    release();
}

void SleepInhibitor::setPlaying(bool playing) {
    if (playing == wanted_) return;
    wanted_ = playing;
    if (playing)
        inhibit();
    else
        release();
}

// The answer comes later; the player never waits for the desktop.
void SleepInhibitor::inhibit() {
    // Play, stop and play again before the answer sends one request: the third call returns here,
    // and the answer finds wanted_ true and keeps the grant.
    if (asking_ || held()) return;
    if (portalPresent())
        viaPortal();
    else
        viaLogind();
}

void SleepInhibitor::viaPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        PORTAL_SERVICE, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    call << QString() << PORTAL_SUSPEND << QVariantMap{{QStringLiteral("reason"), REASON}};
    asking_ = true;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // After a refusal wanted_ stays true, so the next request comes only once setPlaying() has
        // gone to false and back to true.
        if (reply.isError()) return;
        portalRequest_ = reply.value().path();
        if (!wanted_) release(); // playing stopped meanwhile
    });
}

void SleepInhibitor::viaLogind() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Quaverly") << REASON
         << QStringLiteral("block");
    // Without a running logind the call fails rather than having the bus start one.
    call.setAutoStartService(false);
    asking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) return;
        // The lock lasts while a copy of this descriptor is open, so the member has to keep one
        // beyond this callback.
        logindLock_ = reply.value();
        if (!wanted_) release();
    });
}

void SleepInhibitor::release() {
    if (!portalRequest_.isEmpty()) {
        QDBusMessage close = QDBusMessage::createMethodCall(
            PORTAL_SERVICE, portalRequest_, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Close"));
        QDBusConnection::sessionBus().send(close);
        portalRequest_.clear();
    }
    logindLock_ = QDBusUnixFileDescriptor(); // the last copy closes the descriptor
}
