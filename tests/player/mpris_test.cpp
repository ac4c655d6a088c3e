// The media controls over a real private session bus: every method and
// property as another program on the bus reaches them, the change signals,
// and a player without a bus.
#include "app/desktop/mpris.h"
#include "dbus_session.h"
#include "fake_media_player.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <cstring>

namespace {

const QString SERVICE = QString::fromLatin1(Mpris::SERVICE);
const QString PATH = QString::fromLatin1(Mpris::PATH);
// Both interfaces live on the one object at PATH; a call picks between them by name.
const QString ROOT = QStringLiteral("org.mpris.MediaPlayer2");
const QString PLAYER = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");

// Receives PropertiesChanged and Seeked on the client's connection.
class Listener : public QObject {
    Q_OBJECT

public:
    // Merged from all signals since the last clear, so it does not matter whether changes arrive
    // together or one by one.
    QVariantMap changed;
    QList<qlonglong> seeked;

public slots:
    // The parameter types must match the SLOT() text in changesAreAnnounced, or the connection
    // fails.
    void propertiesChanged(const QString&, const QVariantMap& properties, const QStringList&) {
        changed.insert(properties);
    }
    void onSeeked(qlonglong position) { seeked << position; }
};

} // namespace

// Requests go from client_ over the bus to mpris_, which reads or drives player_; the tests then
// look at player_ or at the reply. Service and client share one thread, so calls are sent
// asynchronously and then waited for.
class MprisTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void rootProperties();
    void playerProperties();
    void writableProperties();
    void methods_data();
    void methods();
    void seekLimits();
    void changesAreAnnounced();
    void withoutBus();

private:
    QVariant get(const QString& interface, const QString& name);
    void set(const QString& name, const QVariant& value);
    void call(const QString& interface, const QString& method, const QVariantList& arguments = {});

    // Declared first and so destroyed last, after the connection and the player that are used with
    // it.
    DBusSession bus_;
    // Empty until initTestCase, because there is nothing to connect to before the bus runs.
    std::optional<QDBusConnection> client_;
    FakePlayer player_;
    Mpris* mpris_ = nullptr;
};

// The order matters: the bus must be up before Mpris registers on it, and the service must be
// there before the client calls it.
void MprisTest::initTestCase() {
    QVERIFY2(bus_.start(), "dbus-daemon did not start");
    mpris_ = new Mpris(player_, this);
    QVERIFY(mpris_->registered());
    client_ = bus_.client();
    QVERIFY(client_->isConnected());
}

// Deletes the service while the bus and player_ still exist. Deleting it here also takes it off
// this object's children, so it is not deleted twice.
void MprisTest::cleanupTestCase() {
    delete mpris_;
    client_.reset();
}

void MprisTest::init() {
    // Assigned in place, because mpris_ was built on this very object and lives through all the
    // tests. This also empties the recorded calls.
    player_ = FakePlayer();
    player_.track_ =
        MediaTrack{3, QStringLiteral("Greensleeves"), QStringLiteral("/music/green sleeves.mid"),
                   185'000'000, QStringLiteral("Alas, my love\nyou do me wrong")};
    // Times are in microseconds: the song is 185 s long and stands at 60 s, which the seek tests
    // count from.
    player_.status_ = MediaPlayer::Status::Playing;
    player_.position_ = 60'000'000;
    // Makes this state the one already announced, so a later refresh() reports only what the test
    // itself changed.
    mpris_->refresh();
}

// A failed read gives an invalid QVariant, which reads as an empty string, zero or false.
QVariant MprisTest::get(const QString& interface, const QString& name) {
    auto message = QDBusMessage::createMethodCall(SERVICE, PATH, PROPERTIES, QStringLiteral("Get"));
    message << interface << name;
    // A blocking call would stop the thread that has to answer it.
    const QDBusPendingReply<QDBusVariant> reply = DBusSession::wait(client_->asyncCall(message));
    return reply.isValid() ? reply.value().variant() : QVariant();
}

void MprisTest::set(const QString& name, const QVariant& value) {
    auto message = QDBusMessage::createMethodCall(SERVICE, PATH, PROPERTIES, QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant, hence the QDBusVariant around it.
    message << PLAYER << name << QVariant::fromValue(QDBusVariant(value));
    const QDBusPendingReply<> reply = DBusSession::wait(client_->asyncCall(message));
    // On failure this leaves only the helper; the test is marked as failed but runs on.
    QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
}

// An error reply fails the test, so requests that the player ignores must still be answered
// normally.
void MprisTest::call(const QString& interface, const QString& method,
                     const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(SERVICE, PATH, interface, method);
    message.setArguments(arguments);
    const QDBusPendingReply<> reply = DBusSession::wait(client_->asyncCall(message));
    QVERIFY2(reply.isValid(), qPrintable(method + u' ' + reply.error().message()));
}

void MprisTest::rootProperties() {
    QCOMPARE(get(ROOT, QStringLiteral("Identity")).toString(), u"Quaverly");
    QCOMPARE(get(ROOT, QStringLiteral("DesktopEntry")).toString(), u"quaverly");
    QCOMPARE(get(ROOT, QStringLiteral("CanRaise")).toBool(), true);
    QCOMPARE(get(ROOT, QStringLiteral("CanQuit")).toBool(), true);
    QCOMPARE(get(ROOT, QStringLiteral("HasTrackList")).toBool(), false);
    QCOMPARE(get(ROOT, QStringLiteral("SupportedUriSchemes")).toStringList(),
             QStringList{QStringLiteral("file")});
    QCOMPARE(get(ROOT, QStringLiteral("SupportedMimeTypes")).toStringList(),
             (QStringList{QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi"),
                          QStringLiteral("application/x-lzh-compressed")}));
}

void MprisTest::playerProperties() {
    // Status and position come from init(); loop, shuffle and volume are the defaults of
    // FakePlayer.
    QCOMPARE(get(PLAYER, QStringLiteral("PlaybackStatus")).toString(), u"Playing");
    QCOMPARE(get(PLAYER, QStringLiteral("LoopStatus")).toString(), u"None");
    QCOMPARE(get(PLAYER, QStringLiteral("Shuffle")).toBool(), false);
    QCOMPARE(get(PLAYER, QStringLiteral("Position")).toLongLong(), 60'000'000);
    QCOMPARE(get(PLAYER, QStringLiteral("Volume")).toDouble(), 0.5);
    QCOMPARE(get(PLAYER, QStringLiteral("Rate")).toDouble(), 1.0);
    for (const char* can :
         {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"})
        QVERIFY2(get(PLAYER, QString::fromLatin1(can)).toBool(), can);

    // A map nested in a variant arrives still packed as a QDBusArgument and has to be unpacked
    // with >>.
    const QVariant metadata = get(PLAYER, QStringLiteral("Metadata"));
    QVariantMap map;
    metadata.value<QDBusArgument>() >> map;
    QCOMPARE(map.value(QStringLiteral("xesam:title")).toString(), u"Greensleeves");
    QCOMPARE(map.value(QStringLiteral("xesam:url")).toString(),
             u"file:///music/green%20sleeves.mid");
    QCOMPARE(map.value(QStringLiteral("xesam:trackNumber")).toInt(), 3);
    QCOMPARE(map.value(QStringLiteral("xesam:asText")).toString(),
             u"Alas, my love\nyou do me wrong");
    QCOMPARE(map.value(QStringLiteral("mpris:length")).toLongLong(), 185'000'000);
    // The id is an object path ending in the track's number, here 3.
    QCOMPARE(map.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             u"/org/quaverly/Track/3");

    // No refresh() follows: Get reads the player at the time of the call, not the state last
    // announced.
    player_.status_ = MediaPlayer::Status::Stopped;
    player_.track_.reset();
    QCOMPARE(get(PLAYER, QStringLiteral("PlaybackStatus")).toString(), u"Stopped");
    QCOMPARE(get(PLAYER, QStringLiteral("CanPause")).toBool(), false);
    QCOMPARE(get(PLAYER, QStringLiteral("CanGoNext")).toBool(), false);
}

// set() waits for the reply, so the fake already holds the new value when it is checked.
void MprisTest::writableProperties() {
    set(QStringLiteral("LoopStatus"), QStringLiteral("Playlist"));
    QCOMPARE(player_.loop_, MediaPlayer::Loop::Playlist);
    set(QStringLiteral("LoopStatus"), QStringLiteral("Track"));
    QCOMPARE(player_.loop_, MediaPlayer::Loop::Track);
    set(QStringLiteral("LoopStatus"), QStringLiteral("Sideways")); // not a loop status: kept
    QCOMPARE(player_.loop_, MediaPlayer::Loop::Track);
    set(QStringLiteral("Shuffle"), true);
    QVERIFY(player_.shuffle_);
    set(QStringLiteral("Volume"), 0.25);
    QCOMPARE(player_.volume_, 0.25);
    set(QStringLiteral("Volume"), 7.0); // beyond full is full
    QCOMPARE(player_.volume_, 1.0);
}

void MprisTest::methods_data() {
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("calls");
    // The status travels through the table as an int and is cast back in methods().
    const auto playing = MediaPlayer::Status::Playing;
    const auto paused = MediaPlayer::Status::Paused;
    // Track 3 is the one init() makes current; track 4 stands for a request that names another
    // song.
    const auto path = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/quaverly/Track/3")));
    const auto other =
        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/quaverly/Track/4")));
    // The values must be streamed in the order the columns were added.
    const auto row = [](const char* name, const QString& interface, const char* method,
                        const QVariantList& arguments, MediaPlayer::Status status,
                        std::initializer_list<const char*> calls) {
        QStringList expected;
        for (const char* call : calls)
            expected << QString::fromLatin1(call);
        QTest::newRow(name) << interface << QString::fromLatin1(method) << arguments << int(status)
                            << expected;
    };
    row("Raise", ROOT, "Raise", {}, playing, {"raise"});
    row("Quit", ROOT, "Quit", {}, playing, {"quit"});
    row("Play paused", PLAYER, "Play", {}, paused, {"play"});
    // An empty list expects that the player is not called at all.
    row("Play playing", PLAYER, "Play", {}, playing, {});
    row("Pause playing", PLAYER, "Pause", {}, playing, {"pause"});
    row("Pause paused", PLAYER, "Pause", {}, paused, {});
    row("PlayPause", PLAYER, "PlayPause", {}, playing, {"playPause"});
    row("Stop", PLAYER, "Stop", {}, playing, {"stop"});
    row("Next", PLAYER, "Next", {}, playing, {"next"});
    row("Previous", PLAYER, "Previous", {}, playing, {"previous"});
    // The offset is relative: 60 s minus 10 s gives 50 s.
    row("Seek", PLAYER, "Seek", {qlonglong{-10'000'000}}, playing, {"seekTo 50000000"});
    row("SetPosition", PLAYER, "SetPosition", {path, qlonglong{90'000'000}}, playing,
        {"seekTo 90000000"});
    row("SetPosition other track", PLAYER, "SetPosition", {other, qlonglong{90'000'000}}, playing,
        {});
    // 190 s is beyond the 185 s of the song, so it is ignored, whereas a Seek past the end goes to
    // the next song.
    row("SetPosition past the end", PLAYER, "SetPosition", {path, qlonglong{190'000'000}}, playing,
        {});
    // The address is turned into a local path, with %20 decoded to a space.
    row("OpenUri", PLAYER, "OpenUri", {QStringLiteral("file:///a%20b.mid")}, playing,
        {"open /a b.mid"});
    row("OpenUri http", PLAYER, "OpenUri", {QStringLiteral("http://example.org/a.mid")}, playing,
        {});
}

void MprisTest::methods() {
    QFETCH(QString, interface);
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, calls);
    // init() runs before every row, so the track is set and the list of calls is empty here.
    player_.status_ = MediaPlayer::Status(status);
    call(interface, method, arguments);
    QCOMPARE(player_.calls, calls);
}

void MprisTest::seekLimits() {
    // 60 s minus 100 s would be negative and becomes 0. The fake's seekTo only records, so the
    // next Seek starts from 60 s again: 260 s is past the 185 s end.
    call(PLAYER, QStringLiteral("Seek"), {qlonglong{-100'000'000}});
    call(PLAYER, QStringLiteral("Seek"), {qlonglong{200'000'000}}); // past the end: next song
    QCOMPARE(player_.calls, (QStringList{QStringLiteral("seekTo 0"), QStringLiteral("next")}));
    player_.calls.clear();
    // The track is still set, so it is the stopped state alone that makes Seek do nothing.
    player_.status_ = MediaPlayer::Status::Stopped;
    call(PLAYER, QStringLiteral("Seek"), {qlonglong{1'000'000}});
    QVERIFY(player_.calls.isEmpty());
}

void MprisTest::changesAreAnnounced() {
    Listener listener;
    QVERIFY(client_->connect(SERVICE, PATH, PROPERTIES, QStringLiteral("PropertiesChanged"),
                             &listener,
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(client_->connect(SERVICE, PATH, PLAYER, QStringLiteral("Seeked"), &listener,
                             SLOT(onSeeked(qlonglong))));
    player_.status_ = MediaPlayer::Status::Paused;
    player_.volume_ = 0.75;
    mpris_->refresh();
    // Waits for both changed properties, whether they come in one signal or two.
    QVERIFY(QTest::qWaitFor([&] { return listener.changed.size() >= 2; }, 30000));
    QCOMPARE(listener.changed.value(QStringLiteral("PlaybackStatus")).toString(), u"Paused");
    QCOMPARE(listener.changed.value(QStringLiteral("Volume")).toDouble(), 0.75);
    QVERIFY(!listener.changed.contains(QStringLiteral("Metadata"))); // unchanged: not announced

    // Cleared so that the next wait cannot be met by the earlier signals.
    listener.changed.clear();
    player_.track_->title = QStringLiteral("Scarborough Fair");
    mpris_->refresh();
    QVERIFY(QTest::qWaitFor([&] { return !listener.changed.isEmpty(); }, 30000));
    QVariantMap map;
    listener.changed.value(QStringLiteral("Metadata")).value<QDBusArgument>() >> map;
    QCOMPARE(map.value(QStringLiteral("xesam:title")).toString(), u"Scarborough Fair");

    // A jump is announced by seeked(), which sends the position the player has at that moment.
    player_.position_ = 12'000'000;
    mpris_->seeked();
    QVERIFY(QTest::qWaitFor([&] { return !listener.seeked.isEmpty(); }, 30000));
    QCOMPARE(listener.seeked.first(), 12'000'000);
}

// Run as a child without a bus: it must go on and say so once.
void MprisTest::withoutBus() {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces any inherited address with a socket that does not exist, so the connection must
    // fail.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/quaverly-bus"));
    child.setProcessEnvironment(environment);
    // Starts this same program again; main() sees the option and runs the player without the
    // tests.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--without-bus")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    // Exactly one message, although the child also calls refresh() and seeked() after the
    // constructor.
    QCOMPARE(errors.count(u"no session bus, so no media controls"), 1);
}

int main(int argc, char* argv[]) {
    // Checked before the tests start, since QTest would reject an option it does not know.
    if (argc == 2 && std::strcmp(argv[1], "--without-bus") == 0) {
        QCoreApplication app(argc, argv);
        // Declared before mpris, so it outlives the object that uses it.
        FakePlayer player;
        Mpris mpris(player);
        mpris.refresh();
        mpris.seeked();
        // Success means not registered, which is what the parent expects as exit code 0.
        return mpris.registered() ? 1 : 0;
    }
    QCoreApplication app(argc, argv);
    MprisTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mpris_test.moc"
