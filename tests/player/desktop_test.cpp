// The real player (engine on its silent output) as a desktop user meets it:
// its media controls over a private session bus, files dropped from a file
// manager, several lines selected and moved, the filter, the seek bar, the
// volume, the window title and what assistive technology reads.
#include "dbus_session.h"
#include "player_run.h"

#include "app/controller.h"
#include "app/desktop/mpris.h"
#include "app/display/clock_text.h"
#include "app/display/display_strip.h"
#include "app/display/seek_bar.h"
#include "app/display/volume_control.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/input/filter_field.h"
#include "app/playback/output_volume.h"
#include "app/playback/transport.h"
#include "app/playlist/m3u.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "settings/options_dialog.h"
#include "temp_dir.h"

#include "platform/wave_out.h"

#include <QCheckBox>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// Both names come from Mpris, so the calls below follow the player if its address changes; the
// interface name is spelled out here and has to match what the player exports.
const QString SERVICE = QString::fromLatin1(Mpris::SERVICE);
const QString PATH = QString::fromLatin1(Mpris::PATH);
const QString PLAYER = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Drops `paths` as a file manager does, onto `target` at `at`.
void drop(QWidget* target, QPoint at, const QStringList& paths) {
    // The events hold only a pointer to the data, so it has to outlive both of them; sendEvent
    // returns after the handling is over, which makes a local object enough.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The enter has to come first: QApplication remembers the widget that accepted it and delivers
    // the drop there. Without it the drop would reach no one.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A drop event starts out as not accepted, so this proves that a handler took it. QVERIFY
    // returns from this helper only: a refusal is recorded as a failure and the calling test runs
    // on.
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    QVERIFY(dropped.isAccepted());
}

// A notification server on the test's own connection: it keeps what it is
// asked to show.
class NotificationServer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The adaptor becomes a child of `owner`, which deletes it and is the object to register on
    // the bus; its public slots are then exported under the interface named above.
    explicit NotificationServer(QObject* owner) : QDBusAbstractAdaptor(owner) {}
    QStringList summaries;
    QList<uint> replaced;

public slots:
    // D-Bus finds the slot by its argument types, here susssasa{sv}i, so the unused arguments must
    // stay in the list.
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
                const QString&, const QStringList&, const QVariantMap&, int) {
        summaries << summary;
        replaced << replaces;
        // The id given to each notification; the announcement test expects to get it back as
        // `replaces` with the second one.
        return 41;
    }
};

} // namespace

// Tests the whole player through its window and over D-Bus. One bus serves all tests, while each
// test makes its own PlayerRun and so starts with a fresh player. Commands and bus calls often
// take effect later, so a test waits for the state it expects before it compares details. The
// helpers get, set and call stand outside the slots section because Qt Test would run them as
// tests there.
class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the tests, so the bus address is in the environment before a player connects. A
    // failure here keeps the tests from running at all.
    void initTestCase() { QVERIFY2(bus_.start(), "dbus-daemon did not start"); }

    void mediaControlsDriveTheRealPlayer();
    void dropsAddFilesArchivesFoldersAndPlaylistsWhereDropped();
    void severalLinesMoveAndGoTogether();
    void filterNarrowsTheListAndReturnPlaysTheFirst();
    void seekBarFollowsAndSeeksOnRelease();
    void volumeSliderKeysAndMuteStayInStep();
    void everyButtonSaysWhatItDoes();
    void aNewSongIsAnnouncedWhenAskedFor();

private:
    // Reads a property of the player interface. The call is asynchronous because the player
    // answers from this same process: a blocking call would stop the event loop that has to serve
    // it. An error reply gives an empty QVariant, so status() then returns an empty string and the
    // caller's comparison fails.
    QVariant get(const QString& name) {
        auto message = QDBusMessage::createMethodCall(
            SERVICE, PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        message << PLAYER << name;
        const QDBusPendingReply<QDBusVariant> reply =
            DBusSession::wait(bus_.client().asyncCall(message));
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    void set(const QString& name, const QVariant& value) {
        auto message = QDBusMessage::createMethodCall(
            SERVICE, PATH, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Set"));
        // Set takes its value as a D-Bus variant. Without the QDBusVariant around it, 0.25 would
        // go out as a plain double and the signature would not match.
        message << PLAYER << name << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(DBusSession::wait(bus_.client().asyncCall(message)).isValid());
    }
    // True means only that the method answered without an error. Whether playback has changed by
    // then is left open, hence the waits after each call.
    bool call(const QString& method, const QVariantList& arguments = {}) {
        auto message = QDBusMessage::createMethodCall(SERVICE, PATH, PLAYER, method);
        message.setArguments(arguments);
        return DBusSession::wait(bus_.client().asyncCall(message)).isValid();
    }
    QString status() { return get(QStringLiteral("PlaybackStatus")).toString(); }

    DBusSession bus_;
};

void DesktopTest::mediaControlsDriveTheRealPlayer() {
    PlayerRun run;
    run.startWithSongs({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    QVERIFY(run.window->mpris().registered());
    QCOMPARE(status(), u"Stopped");

    QVERIFY(call(QStringLiteral("Play")));
    QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
    QVERIFY(PlayerRun::waitUntil([&] { return status() == u"Playing"; }));
    // A map inside a variant arrives as an undecoded QDBusArgument; streaming it out is what fills
    // the QVariantMap.
    QVariantMap metadata;
    get(QStringLiteral("Metadata")).value<QDBusArgument>() >> metadata;
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), u"Alpha");
    // Track numbers on the bus count from 1, while current() counts from 0: Alpha is track 1 and
    // entry 0.
    QCOMPARE(metadata.value(QStringLiteral("xesam:trackNumber")).toInt(), 1);
    QCOMPARE(run.window->windowTitle(), QString::fromUtf16(u"Alpha – Quaverly"));

    QVERIFY(call(QStringLiteral("Pause")));
    QVERIFY(PlayerRun::waitUntil([&] { return run.paused() && status() == u"Paused"; }));
    QVERIFY(call(QStringLiteral("PlayPause")));
    QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));

    QVERIFY(call(QStringLiteral("Next")));
    QVERIFY(PlayerRun::waitUntil([&] { return run.current() == 1 && run.playing(); }));
    QVERIFY(call(QStringLiteral("Previous")));
    QVERIFY(PlayerRun::waitUntil([&] { return run.current() == 0 && run.playing(); }));

    set(QStringLiteral("LoopStatus"), QStringLiteral("Playlist"));
    // No wait is needed: set() returns once the reply is in, and the setting and the menu mark
    // have changed by then.
    QCOMPARE(run.app->settings.Repeat, int32_t{RepeatAll});
    QVERIFY(run.window->commands().action(ID_REPEAT_ALL)->isChecked());
    // The other direction: a change made in the window has to be readable over the bus.
    run.window->command(ID_REPEAT_ONE);
    QCOMPARE(get(QStringLiteral("LoopStatus")).toString(), u"Track");
    set(QStringLiteral("Shuffle"), true);
    QVERIFY(run.window->commands().action(ID_SHUFFLE)->isChecked());
    QCOMPARE(get(QStringLiteral("Shuffle")).toBool(), true);

    set(QStringLiteral("Volume"), 0.25);
    // One value seen in three places: 0.25 on the bus, 25 percent at the output and 25 on the
    // slider. One step up then reads as 0.27.
    QCOMPARE(PercentOfVolume(platform::wave_out_get_volume()), 25);
    QCOMPARE(run.window->volumeControl().slider().value(), 25);
    run.window->command(ID_VOLUME_UP);
    QCOMPARE(get(QStringLiteral("Volume")).toDouble(), 0.27);

    const QString other = run.song(QStringLiteral("delta.mid"), "Delta");
    QVERIFY(call(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(other).toString()}));
    // Alpha, Beta and Gamma are entries 0 to 2, so the opened file is added as 3, and it plays
    // without a Play call.
    QVERIFY(PlayerRun::waitUntil([&] { return run.current() == 3 && run.playing(); }));

    QVERIFY(call(QStringLiteral("Stop")));
    QVERIFY(PlayerRun::waitUntil([&] { return run.stopped() && status() == u"Stopped"; }));
    QCOMPARE(run.window->windowTitle(), u"Quaverly for MIDI");
}

void DesktopTest::dropsAddFilesArchivesFoldersAndPlaylistsWhereDropped() {
    PlayerRun run;
    run.startWithSongs({QStringLiteral("First"), QStringLiteral("Last")});
    run.window->show();
    // Line positions are used below, so the window has to be laid out and on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));

    const QString song = run.song(QStringLiteral("dropped.mid"), "Dropped");
    const QString folder = run.home.filePath(QStringLiteral("songs/folder"));
    // The folder has to exist before the song and the archive are written into it.
    QDir().mkpath(folder);
    run.song(QStringLiteral("folder/in folder.mid"), "In folder");
    QFile archive(QString::fromStdString((test::data_dir() / "lha" / "A_lh5_L1.lzh").string()));
    QVERIFY(archive.open(QIODevice::ReadOnly));
    // The archive lies inside the dropped folder, so its songs appear only if the folder is
    // searched and the archive found there is opened as well.
    run.file(QStringLiteral("folder/songs.lzh"), archive.readAll());
    const QString listed = run.song(QStringLiteral("listed.mid"), "Listed");
    const QString playlist = run.home.filePath(QStringLiteral("songs/list.m3u"));
    PlaylistEntry entry;
    entry.path = listed;
    QVERIFY(WriteM3u(playlist, {entry}));
    const QString notASong = run.file(QStringLiteral("notes.txt"), "not a song");

    // Onto the second line: everything goes before it, in the drop's order.
    PlaylistView& list = run.window->list();
    // visualItemRect counts in the viewport's coordinates, which is why the drop goes to the
    // viewport and not to the list itself.
    const QPoint onLast = list.visualItemRect(list.item(1)).center();
    drop(list.viewport(), onLast, {song, folder, playlist, notASong});
    // Four dropped paths make six lines: one for the song, one for the folder's song and three
    // from its archive, and one from the playlist. The text file adds none.
    QCOMPARE(LineTexts(*run.window),
             (QStringList{QStringLiteral("First"), QStringLiteral("Dropped"),
                          QStringLiteral("In folder"), QStringLiteral("train_filled_with_cash.mid"),
                          QStringLiteral("chuggachugga.mid"), QString::fromUtf16(u"曲.mid"),
                          QStringLiteral("Listed"), QStringLiteral("Last")}));
    QCOMPARE(run.current(), 0); // the current entry stays the one it was

    // Onto the window outside the list: at the end.
    drop(run.window.get(), QPoint(5, 5), {song});
    // This file is in the list already, from the first drop; it is added a second time all the
    // same.
    QCOMPARE(LineTexts(*run.window).last(), u"Dropped");
}

void DesktopTest::severalLinesMoveAndGoTogether() {
    PlayerRun run;
    run.startWithSongs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                        QStringLiteral("D"), QStringLiteral("E")});
    PlaylistView& list = run.window->list();
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list.dragDropMode(), QAbstractItemView::InternalMove);
    // Leaves just the two lines chosen next in the selection, whatever was selected before.
    list.clearSelection();
    list.item(1)->setSelected(true);
    list.item(3)->setSelected(true);
    // Each selected line changes places with the one above it: B goes from 1 to 0 and D from 3 to
    // 2.
    run.window->command(ID_FILE_UP);
    QCOMPARE(LineTexts(*run.window),
             (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("D"),
                          QStringLiteral("C"), QStringLiteral("E")}));
    QCOMPARE(run.current(), 1); // "A", current, moved down by one
    run.window->command(ID_FILE_UP);
    QCOMPARE(LineTexts(*run.window).first(), u"B"); // at the top: nothing moves
    // The selection has stayed with B and D: moving down restores A B C D E, and deleting then
    // removes these two, not the lines now at their old places.
    run.window->command(ID_FILE_DOWN);
    run.window->command(ID_FILE_DELETE);
    QCOMPARE(LineTexts(*run.window),
             (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E")}));

    // Lines dropped at another place go there in their order, and the
    // current entry is found again.
    list.clearSelection();
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    // The row is counted before the move. In A C E, with A and E selected, row 2 is E itself: C
    // stays in front, A and E follow, and the current A goes from 0 to 1.
    run.window->playlist().MoveSelectedBefore(2);
    QCOMPARE(LineTexts(*run.window),
             (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("E")}));
    QCOMPARE(run.current(), 1);
    QVERIFY(run.window->playlist().entryAt(1)->isCurrent);
    run.window->playlist().MoveSelectedBefore(0);
    QCOMPARE(LineTexts(*run.window),
             (QStringList{QStringLiteral("A"), QStringLiteral("E"), QStringLiteral("C")}));
    QCOMPARE(run.current(), 0);
    // Moving the lines must not lose the selection, or a second move would have nothing to work
    // on.
    QCOMPARE(list.selectedItems().size(), 2);
}

void DesktopTest::filterNarrowsTheListAndReturnPlaysTheFirst() {
    PlayerRun run;
    run.startWithSongs({QStringLiteral("Greensleeves"), QStringLiteral("Scarborough Fair"),
                        QStringLiteral("Green Onions")});
    // isVisible() is true only inside a shown window, so the checks of the filter field depend on
    // this.
    run.window->show();
    FilterField& filter = run.window->filter();
    QVERIFY(filter.isHidden());
    run.window->list().setFocus();
    // All three keys are sent to the list, even after the first has opened the field, so the list
    // has to pass each of them on. "oni" matches "Green Onions" whatever the case.
    QTest::keyClicks(&run.window->list(), QStringLiteral("oni"));
    QVERIFY(filter.isVisible());
    QCOMPARE(filter.text(), u"oni");
    PlaylistView& list = run.window->list();
    QVERIFY(list.isRowHidden(0));
    QVERIFY(list.isRowHidden(1));
    QVERIFY(!list.isRowHidden(2));
    QTest::keyClick(&filter, Qt::Key_Return);
    // The entry keeps its place in the full list: the only line shown is still number 2.
    QVERIFY(PlayerRun::waitUntil([&] { return run.current() == 2 && run.playing(); }));

    filter.setText(QStringLiteral("fair.mid")); // the file name counts too
    QCOMPARE(filter.firstShown(), 1);
    // Escape also lifts the filter, not just the field: the first line is shown again.
    QTest::keyClick(&filter, Qt::Key_Escape);
    QVERIFY(filter.isHidden());
    QVERIFY(!list.isRowHidden(0));
    run.window->command(ID_FILTER);
    QVERIFY(filter.isVisible());
}

void DesktopTest::seekBarFollowsAndSeeksOnRelease() {
    PlayerRun run;
    run.start();
    run.open({run.song(QStringLiteral("long.mid"), "Long", 60)});
    SeekBar& bar = run.window->seekBar();
    QVERIFY(!bar.slider().isEnabled());
    run.window->command(ID_PLAY_PAUSE);
    // The length may arrive after playback has begun, so both are waited for; the bar stays
    // disabled until then.
    QVERIFY(PlayerRun::waitUntil([&] { return run.playing() && bar.slider().maximum() > 0; }));
    QVERIFY(bar.slider().isEnabled());
    QVERIFY(bar.time().text().endsWith(ClockTime(SongLength(run.window->transport().totalTime()))));
    QCOMPARE(bar.slider().maximum(), int(SongLength(run.window->transport().totalTime())));
    // Stands for pressing the handle. While it is down, moving it must not seek;
    // setSliderDown(false) is the release that does. The target of 40 lies within the song and far
    // beyond what plays during the test, so only a seek can reach it.
    bar.slider().setSliderDown(true);
    bar.slider().setSliderPosition(40);
    QCOMPARE(run.window->transport().position() < 40, true); // not yet: it is held
    bar.slider().setSliderDown(false);
    QVERIFY(PlayerRun::waitUntil([&] { return run.window->transport().position() >= 40; }));
    QVERIFY(PlayerRun::waitUntil([&] { return bar.slider().value() >= 40; }));
    // 83 seconds are 1 minute and 23, 290 are 4 minutes and 50. From an hour on the minutes take
    // two places: 3723 is 3600 + 2 * 60 + 3.
    QCOMPARE(ElapsedAndTotal(83, 290), u"1:23 / 4:50");
    QCOMPARE(ClockTime(3723), u"1:02:03");
}

void DesktopTest::volumeSliderKeysAndMuteStayInStep() {
    PlayerRun run;
    run.start();
    VolumeControl& control = run.window->volumeControl();
    control.slider().setValue(50);
    QCOMPARE(platform::wave_out_get_volume(), VolumeOfPercent(50));
    run.window->command(ID_VOLUME_DOWN);
    // The step is taken in the output's own units and not in percent; from 50 it comes out as 48
    // on the slider.
    QCOMPARE(platform::wave_out_get_volume(), SteppedVolume(VolumeOfPercent(50), -1092));
    QCOMPARE(control.slider().value(), 48);
    QCOMPARE(run.window->display().statusText(), u"Volume 48 %");
    control.mute().click();
    QCOMPARE(platform::wave_out_get_volume(), 0u);
    QCOMPARE(run.window->display().statusText(), u"Sound off");
    // Muting sets the output to 0 but keeps the level, so the second click brings back 48.
    control.mute().click();
    QCOMPARE(control.slider().value(), 48);
    // The strip shows it only for a moment.
    QVERIFY(PlayerRun::waitUntil([&] { return run.window->display().statusText().isEmpty(); }));
}

void DesktopTest::everyButtonSaysWhatItDoes() {
    PlayerRun run;
    run.start();
    for (const QToolBar* bar : run.window->findChildren<QToolBar*>())
        for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
            // The mute button has no default action either, but it is the player's own and has to
            // pass the checks.
            if (button->defaultAction() == nullptr && button != &run.window->volumeControl().mute())
                continue; // the bar's own extension button
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->text()));
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->text()));
        }
    QCOMPARE(run.window->commands().action(ID_FAST_FORWARD)->toolTip(), u"Fast forward 10 seconds");
    QCOMPARE(run.window->commands().action(ID_OPEN_FILES)->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+O")));
    DisplayStrip& strip = run.window->display();
    strip.SetTitle(QStringLiteral("Greensleeves"));
    QVERIFY(strip.accessibleName().contains(u"Greensleeves"));
    QVERIFY(strip.accessibleDescription().contains(u"0:00"));
}

void DesktopTest::aNewSongIsAnnouncedWhenAskedFor() {
    // Declared before the player, so it is destroyed after it, and the server is on the bus before
    // the player can look for one.
    QObject served;
    auto* server = new NotificationServer(&served);
    QDBusConnection client = bus_.client();
    QVERIFY(client.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QVERIFY(client.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &served));
    PlayerRun run;
    run.startWithSongs({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    {
        // The setting is changed through the dialog, as a user would, to prove that accept()
        // writes the box's state to the settings.
        OptionsDialog options(run.window.get(), &run.app->settings);
        QVERIFY(!options.findChild<QCheckBox*>(QStringLiteral("Notify"))->isChecked()); // off
        options.findChild<QCheckBox*>(QStringLiteral("Notify"))->setChecked(true);
        options.accept();
    }
    QCOMPARE(run.app->settings.Notify, 1);
    // This test does not show the window, so it cannot be active while the announcements are
    // expected.
    QVERIFY(!run.window->isActiveWindow());
    run.window->command(ID_PLAY_PAUSE);
    QVERIFY(PlayerRun::waitUntil([&] { return server->summaries.size() == 1; }));
    QCOMPARE(server->summaries.first(), u"Alpha");
    // An announcement on resuming would make the list Alpha, Alpha: the wait for two would then
    // end too early and the comparison with Beta fail.
    run.window->command(ID_PLAY_PAUSE); // pause and resume: no new song
    QVERIFY(PlayerRun::waitUntil([&] { return run.paused(); }));
    run.window->command(ID_PLAY_PAUSE);
    QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
    run.window->command(ID_NEXT);
    QVERIFY(PlayerRun::waitUntil([&] { return server->summaries.size() == 2; }));
    QCOMPARE(server->summaries.last(), u"Beta");
    QCOMPARE(server->replaced.last(), 41u); // it takes the place of the one before
    // Changed directly this time, with the player running: the next song has to heed it without a
    // restart.
    run.app->settings.Notify = 0;
    run.window->command(ID_PREVIOUS);
    QVERIFY(PlayerRun::waitUntil([&] { return run.current() == 0 && run.playing(); }));
    QCOMPARE(server->summaries.size(), 2);
    // client() returns the same named connection each time and it outlives this test, so the name
    // and the object are given up by hand.
    client.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    client.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
}

// Makes the QApplication that widgets need. The moc file is included below because classes with
// Q_OBJECT are defined in this source file.
QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
