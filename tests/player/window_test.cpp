// Start-up, the dispatch tables, shut-down and the single instance, on the
// real program objects and on the program itself.
#include "player_run.h"

#include "app/desktop/single_instance.h"
#include "app/display/display_strip.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/playback/engine_window.h"
#include "app/playback/transport.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"

#include "korvsynth.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// Runs the player's start-up, command handling, shut-down and single-instance hand-over end to
// end. Most tests build the window and application objects in this process through a PlayerRun of
// their own, then read the result from the window, the engine's status and the files left in the
// run's home folder. What must survive a restart passes through those files, so the order of stop
// and start matters. The last test launches the built program twice as separate processes instead.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // The first run exists only to leave a saved playlist of one song for the second to load.
    void aPathOnTheCommandLineIsPlayedAtOnce() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("saved.mid"), "Saved")});
        run.stop();

        // The saved song keeps index 0, so the file given at start becomes entry 1, and that is
        // the entry that must play.
        const QString song = run.song(QStringLiteral("given.mid"), "Given");
        run.start({song});
        QCOMPARE(run.window->list().count(), 2); // the default playlist and the file
        QCOMPARE(run.window->display().titleText(), QStringLiteral("Given"));
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing() && run.current() == 1; }));
    }

    void withoutAPathTheDefaultPlaylistWaits() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("a.mid"), "A")});
        run.stop();
        run.start();
        // The saved list is back with its first entry current, but status 0 shows that the engine
        // plays nothing.
        QCOMPARE(run.window->list().count(), 1);
        QCOMPARE(run.current(), 0);
        QCOMPARE(korv_get_status(), 0);
    }

    void commandsAndNotificationsOutsideTheTablesAreIgnored() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("a.mid"))});
        // None of these three may move the current entry or start the engine; the valid command
        // after them shows that the window still obeys.
        run.window->command(ID_NOTHING);
        run.window->command(12345);
        run.notify(2047, 9);
        QCOMPARE(run.current(), 0);
        QCOMPARE(korv_get_status(), 0);
        run.window->command(ID_PLAY_PAUSE_KEY); // Play/Pause without a control of its own
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
    }

    void notificationsPostedByTheEngineReachTheWindow() {
        PlayerRun run;
        run.start();
        KorvWindow* window =
            engine_window::attach(&run.window->transport()); // the one the engine was given
        // Only the second message is waited for. The loading text is then checked without a wait,
        // so this relies on messages being handled in the order they were posted.
        window->post(window, NOTIFY_FILE_LOADING, 0, 0);
        window->post(window, NOTIFY_TOTAL_TIME, 42, 0);
        QVERIFY(PlayerRun::waitUntil([&] { return run.window->display().totalTime() == 42; }));
        QCOMPARE(run.window->display().statusText(), QStringLiteral("Loading MIDI file..."));
    }

    // The song goes on sounding after the window closed, until the
    // application ends the engine.
    void closingWhilePlayingSavesAndStopsOnlyAtTheEnd() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("long.mid"), "Long", 118)});
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        run.window->close();
        QCOMPARE(korv_get_status(), 1);
        // Checked while window and application still exist, so the list must have been written by
        // the close itself and not by their destruction.
        QVERIFY(QFile::exists(run.defaultPlaylist()));
        run.window.reset();
        QCOMPARE(korv_get_status(), 1);
        run.app.reset();
        QVERIFY(PlayerRun::waitUntil([] { return korv_get_status() == 0; }));
        QVERIFY(QSettings(run.settingsFile(), QSettings::IniFormat)
                    .contains(QStringLiteral("Midi/Volume")));
    }

    void onlyOnePlayerRunsAtATime() {
        PlayerRun run;
        // Two instances on the same folder stand in for two processes; the run is never started
        // and only lends its home folder.
        SingleInstance first(run.home.path());
        QVERIFY(first.acquire());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        SingleInstance second(run.home.path());
        QVERIFY(!second.acquire());
        QSignalSpy given(&first, &SingleInstance::filesGiven);
        // A space and a line feed inside the names show that the hand-over doesn't split or alter
        // paths at such characters.
        const QStringList files{QStringLiteral("/a b.mid"), QStringLiteral("/line\nfeed.mid")};
        QVERIFY(second.handOver({}));
        QVERIFY(raised.wait(5000));
        QCOMPARE(given.count(), 0); // without files: only raised
        QVERIFY(second.handOver(files));
        QVERIFY(given.wait(5000));
        QCOMPARE(given.first().first().toStringList(), files);
    }

    // A second start hands its files to the first, which adds and plays
    // them; SIGTERM then closes the first as a close does, saving its list.
    void theProgramStartsOnce() {
        PlayerRun run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(QUAVERLY_PROGRAM), {});
        const QString socket = run.home.filePath(QStringLiteral("run/QUAVERLYMIDI"));
        // Builds a new QSettings on each call, because another process writes the file while this
        // one polls it.
        const auto programPath = [&] {
            return QSettings(run.settingsFile(), QSettings::IniFormat)
                .value(QStringLiteral("Midi/Path"))
                .toString();
        };
        // The second start needs the socket to find the first, and the check below needs the
        // stored path, so both must be there before going on.
        QVERIFY(PlayerRun::waitUntil(
            [&] { return QFile::exists(socket) && !programPath().isEmpty(); }));
        QCOMPARE(QFileInfo(programPath()).fileName(), QStringLiteral("quaverly"));

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(run.home.filePath(QStringLiteral("songs")));
        run.song(QStringLiteral("a.mid"));
        second.start(QStringLiteral(QUAVERLY_PROGRAM), {QStringLiteral("a.mid")}); // relative
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // The second program gets a bare "a.mid" and runs in the songs folder; the saved list must
        // hold the full path, resolved against that folder.
        const QByteArray saved =
            "#EXTM3U\n" + run.home.filePath(QStringLiteral("songs/a.mid")).toUtf8() + '\n';
        QVERIFY(PlayerRun::waitUntil([&] { return readAll(run.defaultPlaylist()) == saved; }));

        // The list was already saved when the file was added. With it removed, the same content
        // can only come back from the save at closing.
        QFile::remove(run.defaultPlaylist());
        first.terminate(); // SIGTERM
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(readAll(run.defaultPlaylist()), saved);
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
