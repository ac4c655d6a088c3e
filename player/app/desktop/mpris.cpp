/*
 * Translates between D-Bus and the MediaPlayer interface: incoming calls and property writes
 * become calls on player_, while status, metadata and volume are read from its current state.
 * Mpris owns the two adaptors as child objects and publishes them at one path once it has a bus
 * name. Changes go out through refresh(), which compares a fresh snapshot with announced_ and
 * sends just the differences; jumps in position go out separately through seeked(). The player is
 * used by reference, beginning in the constructor, so it must be ready by then and outlive this
 * object.
 */
#include "app/desktop/mpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

#include <algorithm>

namespace {

constexpr const char* PLAYER_INTERFACE = "org.mpris.MediaPlayer2.Player";

QString latin1(const char* text) {
    return QString::fromLatin1(text);
}

// Track 3 becomes /org/quaverly/Track/3. SetPosition() compares against this same path, so the id
// follows the place in the playlist, not the file.
QDBusObjectPath trackId(const MediaTrack& track) {
    return QDBusObjectPath(QStringLiteral("/org/quaverly/Track/") + QString::number(track.number));
}

// The Player properties a change is announced for (Position never is).
QVariantMap announcedProperties(const MprisPlayer& adaptor) {
    return {
        {QStringLiteral("PlaybackStatus"), adaptor.playbackStatus()},
        {QStringLiteral("LoopStatus"), adaptor.loopStatus()},
        {QStringLiteral("Shuffle"), adaptor.shuffle()},
        {QStringLiteral("Metadata"), adaptor.metadata()},
        {QStringLiteral("Volume"), adaptor.volume()},
        {QStringLiteral("CanGoNext"), adaptor.canGo()},
        {QStringLiteral("CanGoPrevious"), adaptor.canGo()},
        {QStringLiteral("CanPlay"), adaptor.canGo()},
        {QStringLiteral("CanPause"), adaptor.canPause()},
        {QStringLiteral("CanSeek"), adaptor.canPause()},
    };
}

} // namespace

QVariantMap MprisMetadata(const std::optional<MediaTrack>& track) {
    if (!track) return {};
    QVariantMap metadata = {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(*track))},
        {QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong{track->lengthUs})},
        {QStringLiteral("xesam:title"), track->title},
        {QStringLiteral("xesam:url"),
         QString::fromLatin1(QUrl::fromLocalFile(track->path).toEncoded())},
        {QStringLiteral("xesam:trackNumber"), track->number},
    };
    if (!track->lyrics.isEmpty()) metadata.insert(QStringLiteral("xesam:asText"), track->lyrics);
    return metadata;
}

Mpris::Mpris(MediaPlayer& player, QObject* parent) : QObject(parent), player_(player) {
    // Adaptors must be children of the exported object for ExportAdaptors to find them. As
    // children they are also deleted with it, and findChild() reaches them later.
    new MprisRoot(this);
    new MprisPlayer(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qWarning("quaverly: no session bus, so no media controls (MPRIS): %s",
                 qPrintable(bus.lastError().message()));
        return;
    }
    // A second player (another user's test, a copy run by hand) gets a name
    // of its own, as MPRIS2 allows.
    service_ = latin1(SERVICE);
    if (!bus.registerService(service_))
        service_ +=
            QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
    // If the plain name was granted above, this asks for a name the connection already holds;
    // otherwise it tries the one ending in the process id, such as .instance1234.
    registered_ = bus.registerService(service_) &&
                  bus.registerObject(latin1(PATH), this, QDBusConnection::ExportAdaptors);
    if (!registered_) {
        const QString error = bus.lastError().message();
        qWarning("quaverly: media controls (MPRIS) not offered: %s",
                 error.isEmpty() ? "the bus name or object path is taken" : qPrintable(error));
    }
    // The starting state counts as announced, so the first refresh() sends only what has changed
    // since.
    announced_ = announcedProperties(*findChild<MprisPlayer*>());
}

Mpris::~Mpris() {
    if (!registered_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(latin1(PATH));
    bus.unregisterService(service_);
}

void Mpris::refresh() {
    const QVariantMap now = announcedProperties(*findChild<MprisPlayer*>());
    QVariantMap changed;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (announced_.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    // Stored before the early return, so announced_ keeps up with the player even when no signal
    // goes out.
    announced_ = now;
    if (changed.isEmpty() || !registered_) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(latin1(PATH), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << latin1(PLAYER_INTERFACE) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void Mpris::seeked() {
    // Emitting on the adaptor is enough, since QtDBus relays the signals of an exported adaptor to
    // the bus.
    emit findChild<MprisPlayer*>()->Seeked(player_.positionUs());
}

MprisRoot::MprisRoot(Mpris* owner) : QDBusAbstractAdaptor(owner), player_(owner->player()) {}

QStringList MprisRoot::mimeTypes() const {
    return {QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi"),
            QStringLiteral("application/x-lzh-compressed")};
}

void MprisRoot::Raise() {
    player_.raise();
}

void MprisRoot::Quit() {
    player_.quit();
}

MprisPlayer::MprisPlayer(Mpris* owner)
    : QDBusAbstractAdaptor(owner), owner_(owner), player_(owner->player()) {
    setAutoRelaySignals(false);
}

QString MprisPlayer::playbackStatus() const {
    switch (player_.status()) {
    case MediaPlayer::Status::Playing:
        return QStringLiteral("Playing");
    case MediaPlayer::Status::Paused:
        return QStringLiteral("Paused");
    case MediaPlayer::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QString MprisPlayer::loopStatus() const {
    switch (player_.loop()) {
    case MediaPlayer::Loop::Track:
        return QStringLiteral("Track");
    case MediaPlayer::Loop::Playlist:
        return QStringLiteral("Playlist");
    case MediaPlayer::Loop::None:
        break;
    }
    return QStringLiteral("None");
}

// An unknown text leaves the mode as it was. refresh() reads the player again, so clients hear the
// mode it really has, not the one asked for.
void MprisPlayer::setLoopStatus(const QString& status) {
    if (status == u"None")
        player_.setLoop(MediaPlayer::Loop::None);
    else if (status == u"Track")
        player_.setLoop(MediaPlayer::Loop::Track);
    else if (status == u"Playlist")
        player_.setLoop(MediaPlayer::Loop::Playlist);
    owner_->refresh();
}

void MprisPlayer::setShuffle(bool on) {
    player_.setShuffle(on);
    owner_->refresh();
}

void MprisPlayer::setVolume(double volume) {
    // Keeps to the 0..1 range of MediaPlayer: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    player_.setVolume(std::clamp(volume, 0.0, 1.0));
    owner_->refresh();
}

void MprisPlayer::Play() {
    if (player_.status() != MediaPlayer::Status::Playing) player_.play();
}

void MprisPlayer::Pause() {
    if (player_.status() == MediaPlayer::Status::Playing) player_.pause();
}

void MprisPlayer::PlayPause() {
    player_.playPause();
}

void MprisPlayer::Stop() {
    player_.stop();
}

void MprisPlayer::Next() {
    player_.next();
}

void MprisPlayer::Previous() {
    player_.previous();
}

// Past the end of the song moves on to the next, as MPRIS2 asks.
void MprisPlayer::Seek(qlonglong offsetUs) {
    const auto track = player_.track();
    if (!track || player_.status() == MediaPlayer::Status::Stopped) return;
    // In a 180 s song at 10 s, an offset of -15 s is held at 0; at 170 s, +15 s gives 185 s and
    // moves on. Landing exactly on the length moves on too.
    const int64_t target = std::max<int64_t>(0, player_.positionUs() + offsetUs);
    if (target >= track->lengthUs)
        player_.next();
    else
        player_.seekTo(target);
}

// Only for the current song, and only within it; anything else is ignored.
void MprisPlayer::SetPosition(const QDBusObjectPath& id, qlonglong positionUs) {
    const auto track = player_.track();
    // The id check drops a request meant for a song at another place in the playlist. Unlike in
    // Seek(), a position equal to the length is still a seek.
    if (!track || id != trackId(*track) || positionUs < 0 || positionUs > track->lengthUs) return;
    if (player_.status() != MediaPlayer::Status::Stopped) player_.seekTo(positionUs);
}

// Local files only: any other scheme is not offered, so it is ignored.
void MprisPlayer::OpenUri(const QString& uri) {
    const QUrl url(uri);
    if (url.isLocalFile()) player_.openFile(url.toLocalFile());
}
