// Keeping the computer from suspending while music plays, and nothing more:
// the screen still blanks and locks as the user set it. The desktop portal's
// Inhibit (the suspend flag) serves where a portal runs, else logind's
// Inhibit("sleep") in block mode; without a bus this does nothing.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

class SleepInhibitor : public QObject {
    Q_OBJECT

public:
    ~SleepInhibitor() override;

    // Asks for the inhibition while `playing`, and gives it up otherwise.
    void setPlaying(bool playing);
    bool held() const { return !portalRequest_.isEmpty() || logindLock_.isValid(); }

private:
    void inhibit();
    void release();
    void viaPortal();
    void viaLogind();

    bool wanted_ = false;
    bool asking_ = false;
    QString portalRequest_;              // the portal's request object while held
    QDBusUnixFileDescriptor logindLock_; // logind's lock while held; closing it releases
};
