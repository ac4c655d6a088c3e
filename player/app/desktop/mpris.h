// Media controls for desktop shells: the player as
// org.mpris.MediaPlayer2.quaverly on the session bus (MPRIS2), so media keys,
// panels and lock screens can show and drive it. The adaptors only translate;
// what the player is and does comes through MediaPlayer.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// The song the controls show.
struct MediaTrack {
    int number = 0; // 1-based place in the playlist
    QString title;  // the song's title, or else its file name
    QString path;   // the file (for an archive member, the archive)
    int64_t lengthUs = 0;
    QString lyrics; // the song's words, empty without
};

// The metadata map of a track: mpris:trackid, mpris:length, xesam:title,
// xesam:url, xesam:trackNumber, and xesam:asText for a song with words.
// Empty without a track.
QVariantMap MprisMetadata(const std::optional<MediaTrack>& track);

// What the media controls read and drive; the window implements it over the
// controller, the playlist and the output volume.
class MediaPlayer {
public:
    enum class Status { Stopped, Playing, Paused };
    enum class Loop { None, Track, Playlist };

    virtual ~MediaPlayer() = default;

    virtual Status status() const = 0;
    virtual Loop loop() const = 0;
    virtual void setLoop(Loop loop) = 0;
    virtual bool shuffle() const = 0;
    virtual void setShuffle(bool on) = 0;
    virtual std::optional<MediaTrack> track() const = 0;
    virtual int64_t positionUs() const = 0;
    virtual double volume() const = 0; // 0..1
    virtual void setVolume(double volume) = 0;
    virtual bool hasEntries() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void seekTo(int64_t positionUs) = 0;
    virtual void openFile(const QString& path) = 0;
    virtual void raise() = 0;
    virtual void quit() = 0;
};

class Mpris : public QObject {
    Q_OBJECT

public:
    static constexpr const char* SERVICE = "org.mpris.MediaPlayer2.quaverly";
    static constexpr const char* PATH = "/org/mpris/MediaPlayer2";

    // Registers on the session bus; without one the player goes on without
    // media controls and says so once on stderr.
    explicit Mpris(MediaPlayer& player, QObject* parent = nullptr);
    ~Mpris() override;

    bool registered() const { return registered_; }
    MediaPlayer& player() const { return player_; }

    // Announces every property that differs from what was last announced
    // (PropertiesChanged); call it after anything the player shows changed.
    void refresh();
    // The position jumped (a seek, a restart, a new song): Seeked.
    void seeked();

private:
    MediaPlayer& player_;
    QString service_;
    bool registered_ = false;
    QVariantMap announced_;
};

// org.mpris.MediaPlayer2
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)

public:
    explicit MprisRoot(Mpris* owner);

    QString identity() const { return QStringLiteral("Quaverly"); }
    QString desktopEntry() const { return QStringLiteral("quaverly"); }
    bool yes() const { return true; }
    bool no() const { return false; }
    QStringList uriSchemes() const { return {QStringLiteral("file")}; }
    QStringList mimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MediaPlayer& player_;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGo)
    Q_PROPERTY(bool CanGoPrevious READ canGo)
    Q_PROPERTY(bool CanPlay READ canGo)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canPause)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MprisPlayer(Mpris* owner);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    bool shuffle() const { return player_.shuffle(); }
    void setShuffle(bool on);
    QVariantMap metadata() const { return MprisMetadata(player_.track()); }
    qlonglong position() const { return player_.positionUs(); }
    double volume() const { return player_.volume(); }
    void setVolume(double volume);
    // One speed only; a client that sets another is ignored.
    double rate() const { return 1.0; }
    void setRate(double) {}
    bool canGo() const { return player_.hasEntries(); }
    bool canPause() const { return player_.status() != MediaPlayer::Status::Stopped; }
    bool canControl() const { return true; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
    void OpenUri(const QString& uri);

signals:
    void Seeked(qlonglong positionUs);

private:
    Mpris* owner_;
    MediaPlayer& player_;
};
