// The controller on a fake transport: what it asks for, and how it follows
// what the transport reports, without an engine in the way.
#include "player_run.h"

#include "app/controller.h"
#include "app/playback/output_volume.h"
#include "app/playback/transport.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "settings/player_settings.h"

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

// A playlist of `count` short songs with the first current, and the
// controller over the fake.
struct Rig {
    PlaylistView list;
    PlayerSettings settings;
    PreparedDialogs dialogs;
    Playlist playlist{&list, settings, dialogs, QString()};
    FakeTransport transport;
    OutputVolume volume;
    Controller controller{playlist, transport, settings, volume};
    QTemporaryDir songs;

    explicit Rig(int count = 3) {
        for (int song = 0; song < count; ++song) {
            const QString path = songs.filePath(QString::number(song) + QStringLiteral(".mid"));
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
    // The songs played, by file name, from the `from`th on.
    QStringList playedNames(qsizetype from = 0) const {
        QStringList names;
        for (const QString& path : transport.played.mid(from))
            names << QFileInfo(path).fileName();
        return names;
    }
    QStringList allNames() const {
        QStringList names;
        for (int line = 0; line < list.count(); ++line)
            names << name(line);
        return names;
    }
};

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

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

    // Rounds of seven: each song once a round, rounds in orders of their own.
    void shuffleCoversEveryEntryOncePerRound() {
        Rig rig(7);
        rig.settings.Repeat = RepeatAll;
        rig.controller.SetShuffle(true);
        rig.controller.PlayPause();
        for (int end = 0; end < 20; ++end)
            rig.transport.end();
        const QStringList played = rig.playedNames();
        QCOMPARE(played.size(), 21);
        QCOMPARE(played.first(), rig.name(0)); // the round starts with the current song
        for (qsizetype round = 0; round < 3; ++round)
            QCOMPARE(sorted(played.mid(round * 7, 7)), sorted(rig.allNames()));
        QVERIFY(played.mid(0, 7) != played.mid(7, 7) || played.mid(7, 7) != played.mid(14, 7));
    }

    void shuffleWithoutRepeatStopsAfterTheRound() {
        Rig rig(5);
        rig.controller.SetShuffle(true);
        rig.controller.PlayPause();
        for (int end = 0; end < 5; ++end)
            rig.transport.end();
        QCOMPARE(rig.transport.played.size(), 5);
        QCOMPARE(sorted(rig.playedNames()), sorted(rig.allNames()));
        QCOMPARE(rig.transport.status(), Transport::Stopped);
        QVERIFY(rig.playlist.currentIndex() >= 0); // the next round's first waits
    }

    void shufflePreviousGoesBackThroughThePlayed() {
        Rig rig(6);
        rig.controller.SetShuffle(true);
        rig.controller.PlayPause();
        for (int next = 0; next < 3; ++next)
            rig.controller.NextTrack();
        const QStringList forward = rig.playedNames();
        for (int previous = 0; previous < 3; ++previous)
            rig.controller.PreviousTrack();
        QStringList back = rig.playedNames(4);
        std::reverse(back.begin(), back.end());
        QCOMPARE(back, forward.mid(0, 3));
        rig.controller.PreviousTrack(); // the round's first: it stays
        QCOMPARE(rig.lastPlayed(), forward.first());
    }

    void shuffleFollowsLinesRemoved() {
        Rig rig(6);
        rig.settings.Repeat = RepeatAll;
        rig.controller.SetShuffle(true);
        rig.controller.PlayPause();
        rig.transport.end();
        int gone = 0; // a song this round has yet to play
        while (rig.playedNames().contains(rig.name(gone)))
            ++gone;
        const QString removed = rig.name(gone);
        rig.list.setCurrentRow(gone);
        rig.controller.DeleteSelected();
        for (int end = 0; end < 3; ++end)
            rig.transport.end();
        const QStringList round = rig.playedNames().mid(0, 5);
        QVERIFY(!round.contains(removed));
        QCOMPARE(sorted(round), sorted(rig.allNames()));
    }

    // Lines moved by the buttons or dropped elsewhere stay the entries they
    // were: the round still plays each once.
    void shuffleFollowsLinesMoved() {
        Rig rig(6);
        rig.settings.Repeat = RepeatAll;
        rig.controller.SetShuffle(true);
        rig.controller.PlayPause();
        rig.transport.end();
        rig.list.clearSelection();
        rig.list.item(0)->setSelected(true);
        rig.list.item(3)->setSelected(true);
        rig.playlist.MoveSelectedBefore(5);
        rig.list.setCurrentRow(4);
        rig.playlist.MoveUp();
        for (int end = 0; end < 4; ++end)
            rig.transport.end();
        QCOMPARE(sorted(rig.playedNames().mid(0, 6)), sorted(rig.allNames()));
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
