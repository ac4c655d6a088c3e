// A desktop notification (org.freedesktop.Notifications) that a new song
// started, for when the window is not in view. Each replaces the one before,
// so a long list does not pile them up. Without a bus nothing is shown.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class SongNotification : public QObject {
    Q_OBJECT

public:
    explicit SongNotification(QObject* parent = nullptr);

    void show(const QString& title, const QString& detail);

private:
    uint32_t shown_ = 0; // the server's id of the last one, to replace it
};
