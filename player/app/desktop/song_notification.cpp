/*
 * Sends each new song to the desktop's notification service without waiting, and keeps the id from
 * the answer in shown_ so the next call can replace that notification.
 */
#include "app/desktop/song_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

constexpr int SHOWN_MS = 5000;

} // namespace

SongNotification::SongNotification(QObject* parent) : QObject(parent) {}

void SongNotification::show(const QString& title, const QString& detail) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quaverly")},
                            {QStringLiteral("transient"), true}};
    // Notify takes its arguments in this order and by exact type, so shown_ has to stay a
    // uint32_t. It is 0 at first, which asks for a new notification rather than a replacement.
    call << QStringLiteral("Quaverly") << shown_ << QStringLiteral("quaverly") << title << detail
         << QStringList() << hints << SHOWN_MS;
    call.setAutoStartService(true);
    // Never waited for: the answer only tells which one to replace next.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint32_t> reply = *w;
        // After a failed call the former id is kept.
        if (reply.isValid()) shown_ = reply.value();
        w->deleteLater();
    });
}
