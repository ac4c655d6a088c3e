// Menus, toolbar and keys: command states by player state, the list
// commands, the repeat mode, the arrow keys and the action key.
#include "player_run.h"

#include "app/display/icons.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/input/keys.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "settings/player_settings.h"

#include "korvsynth.h"
#include "platform/wave_out.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

namespace {

constexpr int TRANSPORT[] = {ID_PLAY_PAUSE, ID_STOP,         ID_PREVIOUS, ID_NEXT,
                             ID_REWIND,     ID_FAST_FORWARD, ID_CLEAR_ALL};
constexpr int SELECTION[] = {ID_FILE_DELETE, ID_FILE_UP, ID_FILE_DOWN, ID_INFORMATION};

// N is deduced from the array, so a list of commands can grow without a length to keep in step.
// The result keeps the order of ids, which the comparisons rely on.
template <std::size_t N> QList<int> enabled(const CommandStates& commands, const int (&ids)[N]) {
    QList<int> on;
    for (int id : ids)
        if (commands.action(id)->isEnabled()) on << id;
    return on;
}

// The transport commands at a glance: the play/pause text and picture, then
// the texts of the enabled commands.
QString transport(const PlayerRun& run) {
    const CommandStates& commands = run.window->commands();
    const QAction* playPause = commands.action(ID_PLAY_PAUSE);
    // Copies of one QIcon share a cache key, so equal keys mean the same picture. This needs
    // icon() to hand out the same icon for a picture, not a newly built one at each call.
    const bool pausePicture = playPause->icon().cacheKey() == icon(Picture::Pause).cacheKey();
    QString text = playPause->text() +
                   (pausePicture ? QStringLiteral(" [pause]:") : QStringLiteral(" [play]:"));
    // An empty list leaves nothing after the colon, as in "Play/Pause [play]:"; two songs at rest
    // give "Play [play]: Play Prev Next Clear all".
    for (int id : enabled(commands, TRANSPORT))
        text += u' ' + commands.action(id)->text();
    return text;
}

// Returns the outcome instead of checking it here, because QVERIFY in a helper would leave only
// the helper and let the test run on.
bool showActive(PlayerRun& run) {
    run.window->show();
    run.window->activateWindow();
    run.window->list().setFocus();
    return QTest::qWaitForWindowActive(run.window.get());
}

} // namespace

// Commands and keys go in through the window or its list, and the outcome is read back from the
// actions, the settings, the list or the engine. Playing, pausing and stopping take effect later,
// so the tests wait for the state before they compare.
class CommandsTest : public QObject {
    Q_OBJECT

private slots:
    void transportCommandsFollowThePlayerState() {
        PlayerRun run;
        run.start();
        QCOMPARE(transport(run), QStringLiteral("Play/Pause [play]:"));

        run.open({run.song(QStringLiteral("a.mid")), run.song(QStringLiteral("b.mid"))});
        QCOMPARE(transport(run), QStringLiteral("Play [play]: Play Prev Next Clear all"));

        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        QCOMPARE(transport(run),
                 QStringLiteral("Pause [pause]: Pause Stop Prev Next REW FF Clear all"));

        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.paused(); }));
        QCOMPARE(transport(run),
                 QStringLiteral("Unpause [play]: Unpause Stop Prev Next Clear all"));

        run.window->command(ID_STOP);
        QVERIFY(PlayerRun::waitUntil([&] { return run.stopped(); }));
        QCOMPARE(transport(run), QStringLiteral("Play [play]: Play Prev Next Clear all"));

        run.window->command(ID_CLEAR_ALL);
        // An emptied list turns the commands off, but the text stays "Play" and does not go back
        // to the "Play/Pause" of the start.
        QCOMPARE(transport(run), QStringLiteral("Play [play]:"));
    }

    void listCommandsNeedASelection() {
        PlayerRun run;
        run.start();
        run.window->playlist().AddFile(run.song(QStringLiteral("a.mid")));
        QCOMPARE(enabled(run.window->commands(), SELECTION), QList<int>{});
        run.window->list().setCurrentRow(0);
        QCOMPARE(enabled(run.window->commands(), SELECTION),
                 (QList<int>{SELECTION[0], SELECTION[1], SELECTION[2], SELECTION[3]}));
        // This drops the selection but leaves row 0 the current one, so the commands must go by
        // the selection, not by the current row.
        run.window->list().clearSelection();
        QCOMPARE(enabled(run.window->commands(), SELECTION), QList<int>{});
    }

    // "Clear all" asks before it empties a list of more than a few entries.
    void clearingALongListAsksFirst() {
        PlayerRun run;
        run.start();
        // One song repeated makes the list one entry longer than the limit; the path being the
        // same must not merge the entries.
        run.open(
            QStringList(MainWindow::CLEAR_WITHOUT_ASKING + 1, run.song(QStringLiteral("a.mid"))));
        // No comes first, since it leaves the list full for Yes to be tried on.
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            onModal<QMessageBox>([answer](QMessageBox& prompt) { prompt.button(answer)->click(); });
            run.window->command(ID_CLEAR_ALL);
            QCOMPARE(run.window->list().count(),
                     answer == QMessageBox::No ? MainWindow::CLEAR_WITHOUT_ASKING + 1 : 0);
        }
        // Exactly at the limit, with no answer set up: a prompt here would find nobody to click
        // it.
        run.open(QStringList(MainWindow::CLEAR_WITHOUT_ASKING, run.song(QStringLiteral("a.mid"))));
        run.window->command(ID_CLEAR_ALL); // a few: at once
        QCOMPARE(run.window->list().count(), 0);
    }

    void theRepeatButtonCyclesAndTheMenuFollows() {
        PlayerRun run;
        run.start();
        const CommandStates& commands = run.window->commands();
        // One row per press of the button, starting from RepeatNone, which the check below pins
        // down. The last row is back at the start.
        const struct {
            int32_t mode;
            int checked;
            Picture picture;
        } cycle[] = {{RepeatAll, ID_REPEAT_ALL, Picture::RepeatAll},
                     {RepeatOne, ID_REPEAT_ONE, Picture::RepeatOne},
                     {RepeatNone, ID_REPEAT_NONE, Picture::RepeatNone}};
        QVERIFY(commands.action(ID_REPEAT_NONE)->isChecked());
        for (const auto& step : cycle) {
            run.window->command(ID_REPEAT_CYCLE);
            QCOMPARE(run.app->settings.Repeat, step.mode);
            for (int id : {ID_REPEAT_NONE, ID_REPEAT_ALL, ID_REPEAT_ONE})
                QCOMPARE(commands.action(id)->isChecked(), id == step.checked);
            QCOMPARE(commands.action(ID_REPEAT_CYCLE)->icon().cacheKey(),
                     icon(step.picture).cacheKey());
        }
        commands.action(ID_REPEAT_ONE)->trigger();
        QCOMPARE(run.app->settings.Repeat, int32_t(RepeatOne));
        QVERIFY(commands.action(ID_REPEAT_ONE)->isChecked());
    }

    // Up and Down move the selection, until the "Play" item makes them play
    // the previous and next entry; Left and Right always set the volume.
    void keyCtrlTurnsTheUpAndDownKeysToTransport() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("a.mid")), run.song(QStringLiteral("b.mid")),
                  run.song(QStringLiteral("c.mid"))});
        QVERIFY(showActive(run));
        PlaylistView& list = run.window->list();
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.currentRow(), 1);
        QCOMPARE(run.current(), 0);
        platform::wave_out_set_volume(0x80008000u);
        QTest::keyClick(&list, Qt::Key_Left);
        // Both 16-bit channels go down one step of 1092: 32768 - 1092 = 31676, which is 0x7BBC.
        QCOMPARE(platform::wave_out_get_volume(), 0x7BBC7BBCu);

        run.window->command(ID_KEY_CTRL);
        QCOMPARE(run.app->settings.KeyCtrl, 1);
        QVERIFY(run.window->commands().action(ID_KEY_CTRL)->isChecked());
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(run.current(), 1);
        // Still row 1: had the key moved the selection as well, it would be on row 2.
        QCOMPARE(list.currentRow(), 1);
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(run.current(), 0);
        QTest::keyClick(&list, Qt::Key_Right);
        QCOMPARE(platform::wave_out_get_volume(), 0x80008000u);
    }

    void theActionKeyPlaysOnAShortPress() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("a.mid")), run.song(QStringLiteral("b.mid"))});
        QVERIFY(showActive(run));
        PlaylistView& list = run.window->list();
        // The selection differs from the current song, entry 0, so the wait below can tell playing
        // the selected entry from play/pause.
        list.setCurrentRow(1);
        QTest::keyClick(&list, Qt::Key_Return); // KeyCtrl off: plays the selected entry
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing() && run.current() == 1; }));
        run.window->command(ID_KEY_CTRL);
        QTest::keyClick(&list, Qt::Key_Enter); // KeyCtrl on: play/pause
        QVERIFY(PlayerRun::waitUntil([&] { return run.paused(); }));
    }

    void aLongPressOfTheActionKeyOnlySwitchesTheDisplay() {
        // ActionKey is tried on a bare list with counters, so no player or engine takes part.
        PlaylistView list;
        int shortPresses = 0, longPresses = 0;
        new ActionKey(
            &list, [&] { ++shortPresses; }, [&] { ++longPresses; });
        QTest::keyPress(&list, Qt::Key_Return);
        // qWait keeps events running, so the press can pass the limit while the key is down; the
        // 100 ms are a margin.
        QTest::qWait(ActionKey::LONG_PRESS_MS + 100);
        QTest::keyRelease(&list, Qt::Key_Return);
        QCOMPARE(longPresses, 1);
        // The release that ends a long press must not count as a short one too.
        QCOMPARE(shortPresses, 0);

        QTest::keyPress(&list, Qt::Key_Return);
        for (QEvent::Type type :
             {QEvent::KeyRelease, QEvent::KeyPress}) { // a key held down repeats
            // The final true marks the event as auto-repeat. The release in such a pair is not the
            // key coming up, so it must not end the press.
            QKeyEvent repeat(type, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(&list, &repeat);
        }
        QCOMPARE(shortPresses, 0);
        QTest::keyRelease(&list, Qt::Key_Return);
        QCOMPARE(shortPresses, 1);
        QTest::keyRelease(&list, Qt::Key_Return); // no press of its own
        QCOMPARE(shortPresses, 1);
        QCOMPARE(longPresses, 1);
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
