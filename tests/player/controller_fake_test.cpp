// The controller on a fake transport: what it asks for, and how it follows
// what the transport reports, without an engine in the way.
#include "player_run.h"

#include "app/controller.h"
#include "app/playback/transport.h"
#include "app/playlist/playlist.h"
#include "settings/player_settings.h"

#include <QListWidget>
#include <QTest>

namespace {

class FakeTransport : public Transport {
public:
    QStringList played;
    int stops = 0;
    int pauses = 0;
    Status now = Stopped;

    void play(const QString& path) override {
        played << path;
        now = Playing;
    }
    void pause() override {
        ++pauses;
        now = now == Paused ? Playing : Paused;
    }
    void stop() override {
        ++stops;
        now = Stopped;
    }
    void fastForward(int32_t) override {}
    void rewind(int32_t) override {}
    void seek(int32_t) override {}
    Status status() const override { return now; }
    bool waitUntilIdle() override { return true; }

    void end(bool abandoned = false) {
        now = Stopped;
        emit ended(abandoned);
    }
    void fail() {
        now = Stopped;
        emit failed(QStringLiteral("No such file"));
    }
};

// A playlist of three files (they need not exist: nothing reads them) with
// the first current, and the controller over the fake.
struct Rig {
    QListWidget list;
    PlayerSettings settings;
    PreparedDialogs dialogs;
    Playlist playlist{&list, settings, dialogs, QString()};
    FakeTransport transport;
    Controller controller{playlist, transport, settings};
    QTemporaryDir songs;

    Rig() {
        for (const char* name : {"a.mid", "b.mid", "c.mid"}) {
            const QString path = songs.filePath(QLatin1StringView(name));
            {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray::fromStdString(midiSong({}, 3)));
            }
            playlist.AddFile(path);
        }
        playlist.setCurrent(0);
        playlist.MakeCurrent();
    }
    QString name(int line) const { return QFileInfo(playlist.entryAt(line)->path).fileName(); }
    QString lastPlayed() const { return QFileInfo(transport.played.last()).fileName(); }
};

} // namespace

class ControllerFakeTest : public QObject {
    Q_OBJECT

private slots:
    void anEndAfterStopDoesNotAdvanceAndPlayAfterStopPlays() {
        Rig rig;
        rig.controller.PlayPause();
        rig.controller.StopPlayback();
        QCOMPARE(rig.transport.stops, 1);
        // Play before the end of the stopped song arrived: a new song, no pause.
        rig.controller.PlayPause();
        QCOMPARE(rig.transport.pauses, 0);
        QCOMPARE(rig.transport.played.size(), 2);
        rig.controller.StopPlayback();
        rig.transport.end();
        QCOMPARE(rig.playlist.currentIndex(), 0);
        QCOMPARE(rig.transport.played.size(), 2);
        QVERIFY(!rig.controller.stopRequested());
    }

    // Next while a song plays hands the next song over at once: the
    // controller never waits for the old song's end.
    void nextWhilePlayingPlaysTheNextSongAtOnce() {
        Rig rig;
        rig.controller.PlayPause();
        rig.controller.NextTrack();
        QCOMPARE(rig.transport.played.size(), 2);
        QCOMPARE(rig.lastPlayed(), rig.name(1));
        QCOMPARE(rig.transport.stops, 0);
    }

    void deletingOrClearingTheCurrentSongStopsIt() {
        Rig rig;
        rig.controller.PlayPause();
        rig.list.setCurrentRow(0);
        rig.controller.DeleteSelected();
        QCOMPARE(rig.transport.stops, 1);
        QVERIFY(rig.controller.stopRequested());
        rig.transport.end();
        QCOMPARE(rig.transport.played.size(), 1); // the end of the deleted song does not advance
        rig.controller.ClearAll();
        QCOMPARE(rig.list.count(), 0);
        QCOMPARE(rig.playlist.currentIndex(), -1);
    }

    void aFailureWithRepeatOneDoesNotRetry() {
        Rig rig;
        rig.settings.Repeat = RepeatOne;
        rig.controller.PlayPause();
        rig.transport.fail();
        QTest::qWait(2 * Controller::SKIP_PAUSE_MS);
        QCOMPARE(rig.transport.played.size(), 1);
    }
};

QTEST_MAIN(ControllerFakeTest)
#include "controller_fake_test.moc"
