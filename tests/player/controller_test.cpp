// The controller: transport commands, what follows the end of a song, seeking
// and the volume, driven through the main window with the engine playing on
// its silent output.
#include "player_run.h"

#include "app/controller.h"
#include "app/display/display_strip.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/playback/output_volume.h"
#include "app/playback/transport.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "settings/player_settings.h"

#include "korvsynth.h"
#include "platform/wave_out.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// Three short songs, the first current.
void openThree(PlayerRun& run) {
    run.startWithSongs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
}

bool playLine(PlayerRun& run, int line) {
    run.window->list().setCurrentRow(line);
    run.window->controller().PlaySelected();
    return PlayerRun::waitUntil([&] { return run.playing() && run.current() == line; });
}

// Fast forward past the end of a short song; true once its end was handled.
bool endSong(PlayerRun& run) {
    return run.handles(NOTIFY_ENDED, [&] { run.window->command(ID_FAST_FORWARD); });
}

} // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private slots:
    void playPauseAndStop() {
        PlayerRun run;
        run.start();
        run.window->command(ID_PLAY_PAUSE); // empty list: nothing
        QCOMPARE(korv_get_status(), 0);

        run.open({run.song(QStringLiteral("a.mid")), run.song(QStringLiteral("b.mid"))});
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        QCOMPARE(run.window->display().totalTime(), 3u + 2u); // the engine counts 2 s of decay
        QVERIFY(run.window->display().statusText().isEmpty());
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.paused(); }));
        run.window->command(ID_FAST_FORWARD); // does nothing while paused
        run.window->command(ID_PLAY_PAUSE_KEY);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));

        // The end that the stop causes does not advance.
        QVERIFY(run.handles(NOTIFY_ENDED, [&] { run.window->command(ID_STOP); }));
        QVERIFY(run.stopped());
        QCOMPARE(run.current(), 0);
        QVERIFY(!run.window->controller().stopRequested());
        run.window->command(ID_PLAY_PAUSE); // plays the same entry again
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        QCOMPARE(run.current(), 0);
    }

    // Play given while the engine still winds a stopped song down acts on
    // the next song: it plays, and is not taken for a pause.
    void playRightAfterStopPlays() {
        PlayerRun run;
        openThree(run);
        QVERIFY(playLine(run, 1));
        run.window->command(ID_STOP);
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        QTest::qWait(500); // an end of the stopped song would have come by now
        QVERIFY(run.playing());
        QCOMPARE(run.current(), 1);
    }

    // Stop right after Next, before the next song loads: the player shows
    // the stop and stays on the next entry.
    void stopRightAfterNextStops() {
        PlayerRun run;
        openThree(run);
        QVERIFY(playLine(run, 0));
        run.window->command(ID_NEXT);
        run.window->command(ID_STOP);
        QVERIFY(
            PlayerRun::waitUntil([&] { return run.stopped() && run.playPauseText() == u"Play"; }));
        QTest::qWait(500);
        QVERIFY(run.stopped());
        QCOMPARE(run.current(), 1);
    }

    void nextAndPreviousWhileStoppedOnlyMove() {
        PlayerRun run;
        openThree(run);
        run.window->command(ID_NEXT);
        QCOMPARE(run.current(), 1);
        run.window->command(ID_NEXT);
        run.window->command(ID_NEXT); // past the last: the first
        QCOMPARE(run.current(), 0);
        run.window->command(ID_PREVIOUS); // before the first: the last
        QCOMPARE(run.current(), 2);
        QCOMPARE(run.window->display().titleText(), QStringLiteral("C"));
        QCOMPARE(korv_get_status(), 0);
    }

    void previousRestartsASongPlayedLongerThanTwoSeconds_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("current");
        QTest::newRow("at 2 s: the previous entry") << 2 << 0;
        QTest::newRow("at 3 s: the same song again") << 3 << 1;
    }

    void previousRestartsASongPlayedLongerThanTwoSeconds() {
        QFETCH(int, position);
        QFETCH(int, current);
        PlayerRun run;
        openThree(run);
        QVERIFY(playLine(run, 1));
        run.notify(NOTIFY_CURRENT_TIME, static_cast<uintptr_t>(position));
        run.window->command(ID_PREVIOUS);
        QCOMPARE(run.current(), current);
        QCOMPARE(run.window->display().position(), 0u);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
    }

    void nextWhilePausedPlaysTheNextSong() {
        PlayerRun run;
        openThree(run);
        QVERIFY(playLine(run, 0));
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.paused(); }));
        // The engine resumes and switches to the next file without an end.
        QVERIFY(run.handles(NOTIFY_INSTRUMENTS_LOADING, [&] { run.window->command(ID_NEXT); }));
        QCOMPARE(run.current(), 1);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        QCOMPARE(run.notifications.count(NOTIFY_ENDED), 0);
    }

    void theRepeatModeDecidesWhatFollowsTheEnd_data() {
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("plays");
        QTest::newRow("none, the last: the first, stopped") << int(RepeatNone) << 2 << 0 << false;
        QTest::newRow("none, another: the next") << int(RepeatNone) << 0 << 1 << true;
        QTest::newRow("all, the last: the first") << int(RepeatAll) << 2 << 0 << true;
        QTest::newRow("one: the same again") << int(RepeatOne) << 1 << 1 << true;
        QTest::newRow("stored 3, the last: the first") << 3 << 2 << 0 << true;
    }

    void theRepeatModeDecidesWhatFollowsTheEnd() {
        QFETCH(int, repeat);
        QFETCH(int, line);
        QFETCH(int, next);
        QFETCH(bool, plays);
        PlayerRun run;
        openThree(run);
        run.app->settings.Repeat = repeat;
        QVERIFY(playLine(run, line));
        QVERIFY(endSong(run));
        QVERIFY(PlayerRun::waitUntil(
            [&] { return run.current() == next && (plays ? run.playing() : run.stopped()); }));
        QVERIFY(run.window->playlist().entryAt(next)->isCurrent);
    }

    // A sound device that cannot be opened ends the song at once, and the
    // player waits on the same entry instead of running through the list.
    void aDeviceThatFailsDoesNotAdvance() {
        PlayerRun run;
        openThree(run);
        run.app->settings.Repeat = RepeatAll;
        const QString nowhere = run.home.filePath(QStringLiteral("no/such/folder.wav"));
        QCOMPARE(korv_set_output((u"wav:" + nowhere.toStdU16String()).c_str()), 0);
        const bool failed =
            run.handles(NOTIFY_DEVICE_ERROR, [&] { run.window->command(ID_PLAY_PAUSE); });
        korv_set_output(u"null");
        QVERIFY(failed);
        QCOMPARE(run.current(), 0);
        QCOMPARE(korv_get_status(), 0);
        QCOMPARE(run.window->commands().action(ID_PLAY_PAUSE)->text(), QStringLiteral("Play"));
        QVERIFY(playLine(run, 1)); // the device works again
    }

    // A song that cannot be played says so in the strip, and the list goes
    // on after a short pause when the repeat mode goes on.
    void aSongThatCannotBePlayedIsReportedAndSkipped_data() {
        QTest::addColumn<QByteArray>("content"); // none: the file is gone
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("Cannot play: No such file");
        QTest::newRow("damaged") << QByteArray("MThd") // cut short
                                 << QStringLiteral("Cannot play: Not a MIDI file!");
    }

    void aSongThatCannotBePlayedIsReportedAndSkipped() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        PlayerRun run;
        openThree(run);
        run.app->settings.Repeat = RepeatAll;
        const QString first = run.window->playlist().entryAt(0)->path;
        QVERIFY(QFile::remove(first));
        if (!content.isEmpty()) run.file(QFileInfo(first).fileName(), content);
        QSignalSpy failed(&run.window->transport(), &Transport::failed);
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return failed.count() == 1; }));
        QCOMPARE(run.window->display().statusText(), reason);
        QCOMPARE(run.playPauseText(), QStringLiteral("Play"));
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing() && run.current() == 1; }));
        QCOMPARE(failed.count(), 1);
    }

    // A list of nothing but missing files is tried once round, not for ever.
    void aListThatCannotBePlayedStopsAfterOneRound() {
        PlayerRun run;
        openThree(run);
        run.app->settings.Repeat = RepeatAll;
        for (int i = 0; i < 3; ++i)
            QVERIFY(QFile::remove(run.window->playlist().entryAt(i)->path));
        QSignalSpy failed(&run.window->transport(), &Transport::failed);
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return failed.count() == 3; }));
        QTest::qWait(3 * Controller::SKIP_PAUSE_MS);
        QCOMPARE(failed.count(), 3);
        QCOMPARE(run.current(), 2);
        QCOMPARE(korv_get_status(), 0);
    }

    void deletingTheCurrentEntryStopsWithoutAdvancing() {
        PlayerRun run;
        openThree(run);
        run.app->settings.Repeat = RepeatAll;
        QVERIFY(playLine(run, 1));
        run.window->list().setCurrentRow(1);
        QVERIFY(run.handles(NOTIFY_ENDED, [&] { run.window->command(ID_FILE_DELETE); }));
        QVERIFY(run.stopped());
        QCOMPARE(run.current(), 0);
        QCOMPARE(run.window->list().count(), 2);

        QVERIFY(playLine(run, 1));
        QVERIFY(run.handles(NOTIFY_ENDED, [&] { run.window->command(ID_CLEAR_ALL); }));
        QCOMPARE(korv_get_status(), 0);
        QCOMPARE(run.window->list().count(), 0);
        QCOMPARE(run.current(), -1);
    }

    void aTapSeeksToItsPartOfTheSong() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("long.mid"), "Long", 118)});
        DisplayStrip& strip = run.window->display();
        const QPoint half(run.window->width() / 2, DisplayStrip::HEIGHT - 1);
        QTest::mouseClick(&strip, Qt::LeftButton, {}, half); // stopped: nothing to seek
        // The engine would act on a seek left while stopped once the next
        // song plays: the first second this song reports shows there was none.
        QVERIFY(run.handles(NOTIFY_CURRENT_TIME, [&] { run.window->command(ID_PLAY_PAUSE); }));
        QCOMPARE(strip.totalTime(), 120u);
        QVERIFY(run.notifications.parameters(NOTIFY_CURRENT_TIME).first() < 60);

        QTest::mouseClick(&strip, Qt::LeftButton, {}, half);
        QVERIFY(PlayerRun::waitUntil([&] { return strip.position() >= 60; }));
        // It jumped there: the first second reported from 60 on is 60 itself.
        const QList<uintptr_t> seconds = run.notifications.parameters(NOTIFY_CURRENT_TIME);
        QCOMPARE(*std::find_if(seconds.begin(), seconds.end(), [](uintptr_t s) { return s >= 60; }),
                 uintptr_t{60});
    }

    void steppedVolume_data() {
        QTest::addColumn<uint32_t>("volume");
        QTest::addColumn<int>("step");
        QTest::addColumn<uint32_t>("expected");
        QTest::newRow("up, each channel") << 0x20000100u << 1092 << 0x24440544u;
        QTest::newRow("up near full: full") << 0xFC00FFF0u << 1092 << 0xFFFFFFFFu;
        QTest::newRow("down near silence: silence") << 0x03000400u << -1092 << 0x00000000u;
        QTest::newRow("down, channels apart") << 0xFFFF0100u << -1092 << 0xFBBB0000u;
    }

    void steppedVolume() {
        QFETCH(uint32_t, volume);
        QFETCH(int, step);
        QFETCH(uint32_t, expected);
        QCOMPARE(SteppedVolume(volume, step), expected);
    }

    void theArrowCommandsChangeTheOutputVolume() {
        PlayerRun run;
        run.start();
        platform::wave_out_set_volume(0x80008000u);
        run.window->command(ID_VOLUME_UP);
        QCOMPARE(platform::wave_out_get_volume(),
                 SteppedVolume(0x80008000u, Controller::VOLUME_STEP));
        run.window->command(ID_VOLUME_DOWN);
        run.window->command(ID_VOLUME_DOWN);
        QCOMPARE(platform::wave_out_get_volume(),
                 SteppedVolume(0x80008000u, -Controller::VOLUME_STEP));
        QCOMPARE(korv_get_volume(), 70); // the engine's own amplification stays
    }
};

QTEST_MAIN(ControllerTest)
#include "controller_test.moc"
