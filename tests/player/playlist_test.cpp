// The playlist: adding songs, playlist files, and editing the list.
#include "player_run.h"

#include "app/display/display_strip.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"
#include "app/playlist/m3u.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "temp_dir.h"

#include <QDir>
#include <QTest>

namespace {

QByteArray midi(const std::string& title) {
    const std::string bytes = midiSong(title, 1);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// An entry as ReadM3u() gives it for a plain path: not current, no member name, header offset 0.
PlaylistEntry fileEntry(const QString& path) {
    return PlaylistEntry{EntryFile, false, path, {}, 0};
}

} // namespace

class PlaylistTest : public QObject {
    Q_OBJECT

private slots:
    void addFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("titled") << "titled.mid" << midi("Hello")
                                << QStringList{QStringLiteral("Hello")};
        QTest::newRow("untitled") << "untitled.mid" << midi("")
                                  << QStringList{QStringLiteral("untitled.mid")};
        QTest::newRow("blank title")
            << "blank.mid" << midi("   ") << QStringList{QStringLiteral("blank.mid")};
        // D0 83 is U+0403 in UTF-8. The line is expected to fall back to the file name, as for a
        // blank title.
        QTest::newRow("U+0403 title")
            << "cyr.mid" << midi(" \xD0\x83 ") << QStringList{QStringLiteral("cyr.mid")};
        // The name does not end like a song's, yet the file is accepted for its contents.
        QTest::newRow("signature, not name")
            << "song.dat" << midi("Dat") << QStringList{QStringLiteral("Dat")};
        // One byte short of the signature "MThd", so the .mid ending alone does not get it in.
        QTest::newRow("not MIDI") << "notes.mid" << QByteArray("MTh") << QStringList{};
        // In an LHA header the method id follows two other bytes; here it stands at the very
        // start, so there is no valid header and no line is added.
        QTest::newRow("not an archive")
            << "fake.LZH" << QByteArray("-lh5- but nothing else") << QStringList{};
    }

    void addFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        PlayerRun run;
        run.start();
        run.window->playlist().AddFile(run.file(name, content));
        QCOMPARE(LineTexts(*run.window), lines);
        QCOMPARE(run.current(), -1); // adding alone makes nothing current
    }

    void openingFilesMakesTheFirstCurrent() {
        PlayerRun run;
        run.start();
        const QString first = run.song(QStringLiteral("one.mid"), "First");
        const QString second = run.song(QStringLiteral("two.mid"), "Second");
        run.open({first, second});
        QCOMPARE(LineTexts(*run.window),
                 (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
        QCOMPARE(run.current(), 0);
        QVERIFY(run.window->list().item(0)->isSelected());
        QCOMPARE(run.window->display().titleText(), QStringLiteral("First"));
        QCOMPARE(run.app->settings.LastFolder, QFileInfo(first).path());
        QVERIFY(run.window->commands().action(ID_PLAY_PAUSE)->isEnabled());

        run.open({first}); // the same file again: a line of its own
        QCOMPARE(run.window->list().count(), 3);
        // Opening more files while an entry is current leaves that entry current.
        QCOMPARE(run.current(), 0);
    }

    // Lengths are read off the user-interface thread and come into the
    // second column later; a file is read once, and one that is no song
    // shows none.
    void linesShowTheSongsLength() {
        PlayerRun run;
        run.start();
        const QString song = run.song(QStringLiteral("long.mid"), "Long", 75);
        // The signature is enough to get a line, but no song can be read from the rest, so its
        // length has to stay empty.
        const QString broken = run.file(QStringLiteral("broken.mid"), QByteArray("MThd broken"));
        Playlist& playlist = run.window->playlist();
        // AddFile() returns how many lines it added, one for each of these files.
        QCOMPARE(playlist.AddFile(song) + playlist.AddFile(broken), 2);
        const auto length = [&](int line) {
            return run.window->list().item(line)->text(PlaylistView::LengthColumn);
        };
        QTRY_COMPARE_WITH_TIMEOUT(length(0), QStringLiteral("1:15"), 20000);
        QCOMPARE(run.window->list().item(0)->text(PlaylistView::TitleColumn),
                 QStringLiteral("Long"));
        QFile::remove(song); // known now: a second line needs no second read
        // The file is written again because AddFile() has to find a song at the path, then removed
        // before the event loop can run a new read.
        playlist.AddFile(run.song(QStringLiteral("long.mid"), "Long", 75));
        QFile::remove(song);
        // Compared at once and not waited for: no events were handled since the line was added, so
        // the length must be the one already known.
        QCOMPARE(length(2), QStringLiteral("1:15"));
        playlist.AddFile(run.song(QStringLiteral("wide.mid"), std::string(100, 'W'), 75));
        QTRY_COMPARE_WITH_TIMEOUT(length(3), QStringLiteral("1:15"), 20000);
        QVERIFY(length(1).isEmpty());

        // The length shows at the line's right end, apart from the title (on
        // a line without the focus frame, which spans the whole line).
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        const QImage image = run.window->list().viewport()->grab().toImage();
        // Counts the pixels of a row, from column left up to but not including right, that differ
        // from the row's background. The background is sampled at the middle of the row's bottom
        // edge, so the row must have one plain colour there. View positions serve directly as
        // image pixels, which holds at a device pixel ratio of 1.
        const auto inkIn = [&](int row, int left, int right) {
            const QRect line = run.window->list().visualItemRect(run.window->list().item(row));
            const QRgb background = image.pixel(line.center().x(), line.bottom());
            int ink = 0;
            for (int x = left; x < right; ++x)
                for (int y = line.top(); y <= line.bottom(); ++y)
                    ink += image.pixel(x, y) != background;
            return ink;
        };
        const int right = run.window->list().viewport()->width() - 1;
        // Row 2 has the short title "Long": the last 40 columns must show its length, and the
        // hundred columns from 160 to 60 before the edge must be empty. Ink there would mean that
        // the length follows the title instead of standing at the right.
        QVERIFY(inkIn(2, right - 40, right) > 0);
        QCOMPARE(inkIn(2, right - 160, right - 60), 0);
        // A title too long for the line is cut short of the length.
        QVERIFY(inkIn(3, right - 160, right - 80) > 0);
        // Between the cut title and the length a gap of 22 columns must stay free, with ink on
        // both sides of it.
        QCOMPARE(inkIn(3, right - 56, right - 34), 0);
        QVERIFY(inkIn(3, right - 30, right) > 0);
    }

    // A member's length is read from the member decoded into memory: the
    // same as its song's as a file, none for a damaged member, and nothing
    // is written to the temporary folder. The songs are those of the reader's
    // fixtures (tests/data/lha, see its manifest): compressed in A_lh5_L1 and
    // stored in A_lh0_L1, from which they are cut out as files.
    void membersShowTheSongsLengthFromMemory() {
        PlayerRun run;
        run.start();
        const auto fixture = [](const char* name) {
            QFile file(QString::fromStdString((test::data_dir() / "lha" / name).string()));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray compressed = fixture("A_lh5_L1.lzh");
        // QByteArray shares its data until one copy is written to, so the change below leaves
        // compressed whole for songs.lzh. The XOR with 0x55 flips four bits and therefore alters
        // the byte whatever it was.
        QByteArray damaged = compressed;
        // Late in the second song's packed data: its start, which the
        // listing decodes, is whole; the song is not.
        damaged[62538 + 850] = char(damaged[62538 + 850] ^ 0x55);
        Playlist& playlist = run.window->playlist();
        // The damaged archive first: the lengths are read in turn, so once
        // the others are known, so are its members'.
        QCOMPARE(playlist.AddFile(run.file(QStringLiteral("damaged.lzh"), damaged)), 3);
        QCOMPARE(playlist.AddFile(run.file(QStringLiteral("songs.lzh"), compressed)), 3);
        const QByteArray stored = fixture("A_lh0_L1.lzh");
        // Where a song lies in the stored archive. Stored members are not compressed, so these
        // bytes are the song file itself.
        struct Song {
            qsizetype start;
            qsizetype size;
        };
        // The start also serves as the file name, which keeps the three apart: 155269 + 57 gives
        // 155326.mid.
        for (const Song song : {Song{58, 7890}, Song{155269 + 57, 13241}, Song{168567 + 38, 8654}})
            QCOMPARE(playlist.AddFile(run.file(QStringLiteral("%1.mid").arg(song.start),
                                               stored.mid(song.start, song.size))),
                     1);
        const auto length = [&](int line) {
            return run.window->list().item(line)->text(PlaylistView::LengthColumn);
        };
        // The plain files come first: the loop after this compares members with them, and two
        // lengths that are both still empty would pass as equal.
        for (int line = 6; line < 9; ++line)
            QTRY_VERIFY_WITH_TIMEOUT(!length(line).isEmpty(), 20000);
        for (int line = 3; line < 6; ++line)
            QTRY_COMPARE_WITH_TIMEOUT(length(line), length(line + 3), 20000);
        // The damaged archive was added first and lengths are read in turn, so an empty length
        // here is a final result and not one still to come.
        QVERIFY(length(1).isEmpty());
        QCOMPARE(length(0), length(3)); // the damaged archive's sound members
        QCOMPARE(length(2), length(5));
        // Hidden entries are included, so that a leftover under a dotted name is seen too. A
        // folder that does not exist also lists as empty.
        QVERIFY(QDir(run.tempFolder())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    }

    void savedPlaylistHoldsThePathsInOrder() {
        PlayerRun run;
        run.start();
        const QString playlist = run.home.filePath(QStringLiteral("list.m3u"));
        run.dialogs->playlist = playlist;
        run.window->command(ID_SAVE_PLAYLIST);
        // An empty list still writes a file, with the header line alone.
        QCOMPARE(readAll(playlist), QByteArray("#EXTM3U\n"));

        const QString a = run.song(QStringLiteral("a.mid")), b = run.song(QStringLiteral("b.mid"));
        run.open({a, b});
        run.window->command(ID_SAVE_PLAYLIST);
        QCOMPARE(readAll(playlist), "#EXTM3U\n" + a.toUtf8() + '\n' + b.toUtf8() + '\n');
        // The pattern also matches names that begin with list.m3u and go on, so a count of 1 shows
        // that saving leaves no helper file beside the playlist.
        QCOMPARE(QDir(run.home.path())
                     .entryList({QStringLiteral("list.m3u*")}, QDir::Files | QDir::Hidden)
                     .size(),
                 1);

        run.window->command(ID_OPEN_PLAYLIST); // appends: the list doubles
        run.window->command(ID_OPEN_PLAYLIST);
        // The file holds two paths and is read twice on top of the two lines already there: 2 + 2
        // + 2.
        QCOMPARE(run.window->list().count(), 6);
        QCOMPARE(run.current(), 0);
    }

    // FOLDER in an expected path stands for the playlist's own folder.
    void readingPlaylistFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::vector<PlaylistEntry>>("entries");
        // With the slash 4001 bytes, to show that a line is not split or cut at some buffer's
        // size.
        const QByteArray longLine = '/' + QByteArray(4000, 'x');
        QTest::newRow("comments skipped") << QByteArray("#EXTM3U\n/a.mid\n#note\n/b.mid\n")
                                          << std::vector{fileEntry(QStringLiteral("/a.mid")),
                                                         fileEntry(QStringLiteral("/b.mid"))};
        QTest::newRow("Windows line ends") << QByteArray("/a.mid\r\n/b.mid\r\n")
                                           << std::vector{fileEntry(QStringLiteral("/a.mid")),
                                                          fileEntry(QStringLiteral("/b.mid"))};
        QTest::newRow("a long line is one path")
            << longLine + "\n/b.mid\n"
            << std::vector{fileEntry(QString::fromLatin1(longLine)),
                           fileEntry(QStringLiteral("/b.mid"))};
        // The second path climbs out of the playlist's folder. The test cleans the expected paths,
        // so FOLDER/../b.mid is compared as b.mid in the parent folder.
        QTest::newRow("relative to the playlist's folder")
            << QByteArray("songs/a.mid\n../b.mid\n")
            << std::vector{fileEntry(QStringLiteral("FOLDER/songs/a.mid")),
                           fileEntry(QStringLiteral("FOLDER/../b.mid"))};
        // The scheme is dropped and %20 becomes a space.
        QTest::newRow("file URI") << QByteArray("file:///music/a%20b.mid\n")
                                  << std::vector{fileEntry(QStringLiteral("/music/a b.mid"))};
        // A member takes three lines: @ and the archive, the header offset, the member's name. The
        // offset may have leading spaces and a sign; -12 is kept as the unsigned 4294967284.
        QTest::newRow("member record")
            << QByteArray("@/m/songs.lzh\n  -12\nsongs/train.mid\n")
            << std::vector{PlaylistEntry{EntryArchiveMember, false, QStringLiteral("/m/songs.lzh"),
                                         QStringLiteral("songs/train.mid"),
                                         static_cast<uint32_t>(-12)}};
        // The member's name is missing, so the whole record is dropped while the entry before it
        // stays.
        QTest::newRow("member record cut short")
            << QByteArray("/a.mid\n@/m/songs.lzh\n100\n")
            << std::vector{fileEntry(QStringLiteral("/a.mid"))};
        // An offset that cannot be read counts as 0 and does not cost the record.
        QTest::newRow("offset without digits")
            << QByteArray("@/s.lzh\nabc\nx.mid\n")
            << std::vector{PlaylistEntry{EntryArchiveMember, false, QStringLiteral("/s.lzh"),
                                         QStringLiteral("x.mid"), 0}};
        // 8B cannot begin a character in UTF-8, so the line is not valid UTF-8; read as Shift-JIS,
        // 8B C8 is 曲.
        QTest::newRow("Shift-JIS from older players")
            << QByteArray("/\x8B\xC8.mid\n")
            << std::vector{fileEntry(QString::fromUtf16(u"/曲.mid"))};
    }

    void readingPlaylistFiles() {
        QFETCH(QByteArray, content);
        QFETCH(std::vector<PlaylistEntry>, entries);
        // Used for its folders only; reading a playlist needs neither the application nor the
        // window, so start() is not called.
        PlayerRun run;
        const QString file = run.file(QStringLiteral("list.m3u"), content);
        // The temporary folder is known only now, so FOLDER is replaced here and not in the data
        // rows.
        for (PlaylistEntry& entry : entries)
            entry.path = QDir::cleanPath(
                entry.path.replace(QLatin1StringView("FOLDER"), QFileInfo(file).absolutePath()));
        QCOMPARE(ReadM3u(file), entries);
    }

    void memberRecordsAreWrittenInThreeLines() {
        PlayerRun run;
        const QString file = run.home.filePath(QStringLiteral("list.m3u"));
        // The offset has its top bit set. It is written as the signed number -16 and must come
        // back as the same unsigned value. The mark for the current entry, true here, does not
        // appear in the file.
        const PlaylistEntry member{EntryArchiveMember, true, QStringLiteral("/m/a.lzh"),
                                   QStringLiteral("曲.mid"), 0xFFFFFFF0u};
        QVERIFY(WriteM3u(file, {fileEntry(QStringLiteral("/x.mid")), member}));
        // The member's name is written in UTF-8: E6 9B B2 is 曲.
        QCOMPARE(readAll(file), QByteArray("#EXTM3U\n/x.mid\n@/m/a.lzh\n-16\n\xE6\x9B\xB2.mid\n"));
        QCOMPARE(ReadM3u(file).back().headerOffset, 0xFFFFFFF0u);
    }

    void movingKeepsTheCurrentEntry() {
        PlayerRun run;
        run.startWithSongs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        PlaylistView& list = run.window->list();
        // The selected line is what the move commands act on; run.current() is the entry that
        // plays. Here both start on A, which then goes from 0 to 1 to 2.
        list.setCurrentRow(0);
        run.window->command(ID_FILE_DOWN);
        QCOMPARE(LineTexts(*run.window),
                 (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
        QCOMPARE(run.current(), 1);
        // The selection moves along with the line, so that repeating the command goes on moving
        // the same song.
        QVERIFY(list.item(1)->isSelected());
        run.window->command(ID_FILE_DOWN);
        run.window->command(ID_FILE_DOWN); // the last line stays last
        QCOMPARE(LineTexts(*run.window),
                 (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        QCOMPARE(run.current(), 2);

        // Now the selection is on B while A, at index 2, stays current.
        list.setCurrentRow(0);
        run.window->command(ID_FILE_UP); // the first line stays first
        QCOMPARE(LineTexts(*run.window),
                 (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        QCOMPARE(run.current(), 2);
    }

    void deletingAndClearing() {
        PlayerRun run;
        run.startWithSongs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        PlaylistView& list = run.window->list();
        // Moving on from A twice makes C current without playing anything.
        run.window->command(ID_NEXT);
        run.window->command(ID_NEXT);
        QCOMPARE(run.current(), 2);
        list.setCurrentRow(0);
        run.window->command(ID_FILE_DELETE); // another line: the current index follows its entry
        QCOMPARE(LineTexts(*run.window), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
        // C was at 2 and moves up to 1 as A goes.
        QCOMPARE(run.current(), 1);
        // Deleting leaves nothing selected, so a line has to be chosen again before the next
        // delete.
        QVERIFY(list.selectedItems().isEmpty());

        list.setCurrentRow(1);
        run.window->command(ID_FILE_DELETE); // the current line: line 0 becomes current
        QCOMPARE(run.current(), 0);
        QVERIFY(run.window->playlist().entryAt(0)->isCurrent);
        QCOMPARE(run.window->display().titleText(), QStringLiteral("B"));

        run.window->command(ID_FILE_DELETE); // nothing selected: nothing happens
        QCOMPARE(list.count(), 1);
        run.window->command(ID_CLEAR_ALL);
        QCOMPARE(list.count(), 0);
        QCOMPARE(run.current(), -1);
        QVERIFY(run.window->display().titleText().isEmpty());
        QVERIFY(!run.window->commands().action(ID_PLAY_PAUSE)->isEnabled());
    }

    void addingAFolder() {
        PlayerRun run;
        run.start();
        // Each title equals its file name, so the lines show directly which files came in and in
        // what order. B.MID checks that the ending is matched without regard to case.
        for (const char* name : {"10.mid", "2.mid", "B.MID", "a.mid"})
            run.song(QStringLiteral("dir/") + QLatin1StringView(name), name);
        // A real song under another ending: a folder is searched by name, whereas AddFile() goes
        // by the contents.
        run.file(QStringLiteral("dir/c.txt"), midi("not by name"));
        // The folder sub.mid must be neither taken for a song nor searched.
        run.song(QStringLiteral("dir/sub.mid/d.mid"), "inside a folder named like a song");
        run.dialogs->folder = run.home.filePath(QStringLiteral("songs/dir"));
        run.window->command(ID_DIRECTORY_SELECT);
        // In natural name order: 2 before 10.
        QCOMPARE(LineTexts(*run.window),
                 (QStringList{QStringLiteral("2.mid"), QStringLiteral("10.mid"),
                              QStringLiteral("a.mid"), QStringLiteral("B.MID")}));
        QCOMPARE(run.current(), 0);

        // The tree's root is the root folder, never the working folder.
        const QString working = QDir::currentPath();
        // The working folder holds the four songs, so if an empty path were taken to mean it, the
        // list would grow to eight.
        QDir::setCurrent(*run.dialogs->folder);
        // A present but empty path, which is the tree's root; it differs from an optional without
        // a value.
        run.dialogs->folder = QString();
        run.window->command(ID_DIRECTORY_SELECT);
        // Put back before the check, because a failing QCOMPARE returns at once and would leave
        // the later tests in a folder that is deleted.
        QDir::setCurrent(working);
        QCOMPARE(run.window->list().count(), 4);
    }

    void theDefaultPlaylistIsSavedAtCloseAndLoadedAtStart() {
        PlayerRun run;
        run.start();
        const QString a = run.song(QStringLiteral("a.mid"), "A");
        run.open({a, run.song(QStringLiteral("b.mid"), "B")});
        run.stop();
        // Three line ends: the header and two paths.
        QCOMPARE(readAll(run.defaultPlaylist()).count('\n'), 3);

        // The same run keeps its home, so this start finds the settings and the playlist left by
        // the one before.
        run.start();
        QCOMPARE(LineTexts(*run.window), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(run.current(), 0);
        run.stop();

        // Files given to the program join the saved list, and it stays saved.
        const QString c = run.song(QStringLiteral("c.mid"), "C");
        // The song a is in the saved list already and still gets a second line; README.md is
        // refused and only reported.
        run.start({c, run.file(QStringLiteral("README.md"), "# not a song\n"), a});
        QCOMPARE(LineTexts(*run.window), (QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                                      QStringLiteral("C"), QStringLiteral("A")}));
        QCOMPARE(run.window->display().statusText(),
                 QStringLiteral("Not a MIDI file or LHA archive: README.md"));
        // Playback begins without a command, at the first of the given songs: C at index 2, after
        // the two saved lines.
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing() && run.current() == 2; }));
        run.stop();
        // The header and four paths; the refused file leaves no trace.
        QCOMPARE(readAll(run.defaultPlaylist()).count('\n'), 5);

        run.start({run.file(QStringLiteral("notes.txt"), "x")}); // nothing to add: nothing lost
        QCOMPARE(run.window->list().count(), 4);
        QCOMPARE(korv_get_status(), 0);
        run.stop();
        QCOMPARE(readAll(run.defaultPlaylist()).count('\n'), 5);
    }

    // A change is saved a few seconds later, without waiting for the close,
    // by a new file renamed over the old one.
    void changesAreSavedSoonAfter() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("a.mid"), "A")});
        // Two line ends are the header and one path. The wait runs the event loop, which the
        // delayed save needs, and the window stays open throughout.
        QVERIFY(
            PlayerRun::waitUntil([&] { return readAll(run.defaultPlaylist()).count('\n') == 2; }));
        run.window->list().setCurrentRow(0);
        run.window->command(ID_FILE_DELETE);
        QVERIFY(
            PlayerRun::waitUntil([&] { return readAll(run.defaultPlaylist()) == "#EXTM3U\n"; }));
    }

    // Paths longer than older players' 259 bytes are kept through a save.
    void longPathsAreKept() {
        PlayerRun run;
        run.start();
        // Twenty letters and a slash, 14 times over, make 294 characters; "long.mid" brings it to
        // 302 even before the temporary home is counted.
        const QString deep = QString(20, u'd') + u'/';
        const QString song = run.song(deep.repeated(14) + QStringLiteral("long.mid"), "Long");
        QVERIFY(song.toUtf8().size() > 300);
        run.open({song});
        // Stopping writes the default playlist and starting reads it back, so the path has to
        // survive both.
        run.stop();
        run.start();
        QCOMPARE(run.window->list().count(), 1);
        QCOMPARE(run.window->playlist().entryAt(0)->path, song);
    }

    // Relative lines are the playlist's own folder's; those that cannot be
    // read are counted once in the strip.
    void loadingReportsWhatCouldNotBeRead() {
        PlayerRun run;
        run.start();
        // The song lies below lists, so the line songs/a.mid finds it only when taken from the
        // playlist's folder.
        run.song(QStringLiteral("lists/songs/a.mid"), "A");
        // Three paths after the header, of which songs/gone.mid and /nowhere.mid do not exist;
        // these are the 2 in the message.
        run.dialogs->playlist = run.file(QStringLiteral("lists/mine.m3u"),
                                         "#EXTM3U\nsongs/a.mid\nsongs/gone.mid\n/nowhere.mid\n");
        run.window->command(ID_OPEN_PLAYLIST);
        QCOMPARE(LineTexts(*run.window), QStringList{QStringLiteral("A")});
        QCOMPARE(run.window->display().statusText(),
                 QStringLiteral("2 of mine.m3u could not be read"));
    }
};

QTEST_MAIN(PlaylistTest)
#include "playlist_test.moc"
