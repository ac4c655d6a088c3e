// Songs inside LHA archives: listing, extraction while current, playlist
// records, folders. The archives are fixtures of the archive reader's tests
// (tests/data/lha, copied unchanged from the project's shared LHA fixture set,
// whose manifest describes every member).
#include "player_run.h"

#include "app/display/display_strip.h"
#include "app/input/commands.h"
#include "app/playlist/archive_members.h"
#include "app/playlist/m3u.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "smf_builder.h"
#include "special_files.h"
#include "temp_dir.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QString fixture(const char* name) {
    return QString::fromStdString((test::data_dir() / "lha" / name).string());
}

// A copy of a fixture under another name in the songs folder.
QString copy(PlayerRun& run, const char* fixtureName, const QString& name) {
    QFile file(fixture(fixtureName));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return run.file(name, file.readAll());
}

// An archive of one stored member (level 0, "-lh0-"), written byte by byte.
// CRC-16 of the LHA format (reflected polynomial 0xA001).
uint16_t lhaCrc(const QByteArray& bytes) {
    uint16_t crc = 0;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

QByteArray storedArchive(const QByteArray& name, const QByteArray& content) {
    auto le32 = [](uint32_t v) {
        const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(bytes, 4);
    };
    const uint16_t crc = lhaCrc(content);
    QByteArray header = "-lh0-" + le32(uint32_t(content.size())) + le32(uint32_t(content.size())) +
                        le32(0) + '\x20' + '\0' + char(name.size()) + name + char(crc & 0xFF) +
                        char(crc >> 8);
    char sum = 0;
    for (char c : header)
        sum = char(sum + c);
    return char(header.size()) + QByteArray(1, sum) + header + content;
}

} // namespace

class ArchiveTest : public QObject {
    Q_OBJECT

private slots:
    // Members are shown by their name's last part (they carry no titles);
    // the others (texts, data, folders) are left out.
    void anArchiveAddsItsMidiMembers() {
        PlayerRun run;
        run.start();
        const QString archive = copy(run, "A_lh5_L1.lzh", QStringLiteral("songs.LZH"));
        run.window->playlist().AddFile(archive);
        QCOMPARE(LineTexts(*run.window),
                 (QStringList{QStringLiteral("train_filled_with_cash.mid"),
                              QStringLiteral("chuggachugga.mid"), QString::fromUtf16(u"曲.mid")}));
        const PlaylistEntry* second = run.window->playlist().entryAt(1);
        QCOMPARE(second->kind, EntryArchiveMember);
        QCOMPARE(second->path, archive);
        QCOMPARE(second->memberName, QStringLiteral("songs\\chuggachugga.mid"));
        QCOMPARE(second->headerOffset, 62481u);

        run.window->playlist().AddFile(fixture("E_lha213_lh5.lzh"));     // no MIDI member
        run.window->playlist().AddFile(fixture("A_sfx3000_lh5_L1.exe")); // not named .lzh
        QCOMPARE(run.window->list().count(), 3);
    }

    // The current member is extracted into the private temporary folder and
    // played from there; leaving it deletes the file.
    void theCurrentMemberIsExtractedWhileCurrent() {
        PlayerRun run;
        run.start();
        run.open({fixture("A_multi_mixed.lzh")});
        QCOMPARE(LineTexts(*run.window),
                 (QStringList{QStringLiteral("train.mid"), QStringLiteral("chugga.mid"),
                              QString::fromUtf16(u"曲.mid")}));
        const QString first = run.tempFolder() + QStringLiteral("/midi/train.mid");
        QVERIFY(QFile::exists(first));
        QCOMPARE(run.window->playlist().PlayPath(*run.window->playlist().entryAt(0)), first);
        QCOMPARE(run.window->display().titleText(), QStringLiteral("train.mid"));
        QCOMPARE(QFileInfo(run.tempFolder()).permissions() & 0x0077, 0);

        run.window->command(ID_NEXT);
        QVERIFY(!QFile::exists(first));
        QVERIFY(QFile::exists(run.tempFolder() + QStringLiteral("/midi/chugga.mid")));
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        run.stop(); // closing leaves the current entry: its file goes too
        QVERIFY(QDir(run.tempFolder() + QStringLiteral("/midi")).isEmpty());
    }

    void playlistRecordsFindTheirMembersAgain() {
        PlayerRun run;
        run.start();
        const QString archive = copy(run, "A_lh5_L1.lzh", QStringLiteral("songs.lzh"));
        run.open({archive});
        const QString playlist = run.home.filePath(QStringLiteral("list.m3u"));
        run.window->playlist().SaveM3u(playlist);
        QFile saved(playlist);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), "#EXTM3U\n@" + archive.toUtf8() +
                                      "\n0\ntrain_filled_with_cash.mid\n@" + archive.toUtf8() +
                                      "\n62481\nsongs\\chuggachugga.mid\n@" + archive.toUtf8() +
                                      "\n63458\n\xE6\x9B\xB2.mid\n");

        const std::vector<PlaylistEntry> before = ReadM3u(playlist);
        run.window->command(ID_CLEAR_ALL);
        run.window->playlist().LoadM3u(playlist);
        QCOMPARE(run.window->list().count(), 3);
        QCOMPARE(*run.window->playlist().entryAt(2), before[2]);

        run.window->command(ID_CLEAR_ALL);
        run.window->playlist().LoadM3u(
            run.file(QStringLiteral("stale.m3u"),
                     "@" + archive.toUtf8() + "\n62481\nsongs\\CHUGGACHUGGA.mid\n@" +
                         archive.toUtf8() + "\n900000\ntrain_filled_with_cash.mid\n"));
        QCOMPARE(run.window->list().count(), 0);
    }

    // A member named to reach outside the temporary folder is never written
    // there, and leaving it deletes nothing outside.
    void aMemberNameCannotReachOutside() {
        PlayerRun run;
        run.start();
        const std::string song = midiSong("Escape", 1);
        const QByteArray midi(song.data(), qsizetype(song.size()));
        const QString outside = run.home.filePath(QStringLiteral("run/victim.mid"));
        QFile victim(outside);
        QVERIFY(victim.open(QIODevice::WriteOnly) && victim.write(midi) > 0);
        victim.close();
        run.open({run.file(QStringLiteral("escape.lzh"), storedArchive("..\\victim.mid", midi))});
        QCOMPARE(LineTexts(*run.window), QStringList{QStringLiteral("Escape")});
        QCOMPARE(run.current(), 0);
        // Nor does playing it read the file outside.
        QCOMPARE(run.window->playlist().PlayPath(*run.window->playlist().entryAt(0)), QString());
        run.window->command(ID_CLEAR_ALL);
        QVERIFY(QFile::exists(outside));
    }

    // A link planted in the temporary folder is never followed: extraction
    // through it is refused, and leaving the entry deletes nothing outside.
    // A member's own folder ("C:" of "C:\\x.mid") goes with its file.
    void theTemporaryFolderIsNeverLeftThroughALink() {
        PlayerRun run;
        run.start();
        const std::string song = midiSong("Planted", 1);
        const QByteArray midi(song.data(), qsizetype(song.size()));
        const QString outside = run.home.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        const QString victim = run.file(QStringLiteral("../outside/x.mid"), midi);
        QVERIFY(QFile::exists(victim));
        QVERIFY(QFile::link(outside, run.tempFolder() + QStringLiteral("/d")));
        run.open({run.file(QStringLiteral("evil.lzh"), storedArchive("d\\x.mid", midi))});
        QCOMPARE(run.current(), 0);
        run.window->command(ID_CLEAR_ALL);
        QVERIFY(QFile::exists(victim));

        run.open({run.file(QStringLiteral("drive.lzh"), storedArchive("C:\\x.mid", midi))});
        QVERIFY(QFile::exists(run.tempFolder() + QStringLiteral("/C:/x.mid")));
        run.window->command(ID_CLEAR_ALL);
        QVERIFY(!QFileInfo::exists(run.tempFolder() + QStringLiteral("/C:")));
    }

    // A member larger than any MIDI file is listed but never extracted, nor
    // decoded for its length.
    void aHugeMemberIsNotExtracted() {
        PlayerRun run;
        run.start();
        const std::string song = midiSong("Huge", 1);
        QByteArray midi(song.data(), qsizetype(song.size()));
        midi.append(QByteArray(qsizetype(archive::MAX_EXTRACTED_BYTES), '\0'));
        run.open({run.file(QStringLiteral("huge.lzh"), storedArchive("huge.mid", midi))});
        QCOMPARE(LineTexts(*run.window), QStringList{QStringLiteral("Huge")});
        QCOMPARE(run.current(), 0);
        QVERIFY(!QFileInfo::exists(run.tempFolder() + QStringLiteral("/huge.mid")));
        // Lengths are read in turn: once the next line's is known, so is the member's.
        run.window->playlist().AddFile(
            run.file(QStringLiteral("small.lzh"),
                     storedArchive("small.mid", midi.left(qsizetype(song.size())))));
        const auto length = [&](int line) {
            return run.window->list().item(line)->text(PlaylistView::LengthColumn);
        };
        QTRY_COMPARE_WITH_TIMEOUT(length(1), QStringLiteral("0:01"), 20000);
        QVERIFY(length(0).isEmpty());
    }

    // What is not a regular file is skipped at once, wherever it is named:
    // files given to open, playlist lines, and the default playlist itself.
    void specialFilesAreSkippedAtOnce() {
        PlayerRun run;
        const test::TempDir folder;
        QStringList lines;
        for (const char* extension : {".mid", ".lzh"})
            for (const test::SpecialFile& special :
                 test::make_special_files(folder, "song", extension))
                lines << QString::fromStdString(special.path);
        const QString fifoPlaylist = run.defaultPlaylist();
        QVERIFY(QDir().mkpath(QFileInfo(fifoPlaylist).path()));
        QCOMPARE(mkfifo(QFile::encodeName(fifoPlaylist).constData(), 0600), 0);
        run.start(); // the default playlist is a FIFO: the start goes on
        QCOMPARE(run.window->list().count(), 0);
        run.open(lines);
        QCOMPARE(run.window->list().count(), 0);
        run.window->playlist().LoadM3u(
            run.file(QStringLiteral("special.m3u"), lines.join(u'\n').toUtf8() + '\n'));
        QCOMPARE(run.window->list().count(), 0);
        for (const QString& line : lines)
            run.window->playlist().LoadM3u(line); // a playlist that is itself special
        QCOMPARE(run.window->list().count(), 0);
        QFile::remove(fifoPlaylist); // closing saves the playlist there
    }

    // RMID files are songs, opened or found in a folder.
    void rmidFilesAreSongs() {
        PlayerRun run;
        run.start();
        const std::string wrapped = test::rmid(midiSong("Wrapped", 1));
        const QByteArray bytes(wrapped.data(), qsizetype(wrapped.size()));
        run.open({run.file(QStringLiteral("rmid/song.rmi"), bytes)});
        QCOMPARE(LineTexts(*run.window), QStringList{QStringLiteral("Wrapped")});
        run.file(QStringLiteral("rmid/other.RMI"), bytes);
        run.dialogs->folder = run.home.filePath(QStringLiteral("songs/rmid"));
        run.window->command(ID_DIRECTORY_SELECT);
        QCOMPARE(run.window->list().count(), 3);
    }

    void aFolderIncludesItsArchivesWhenAsked() {
        PlayerRun run;
        run.start();
        copy(run, "A_lh5_L1.lzh", QStringLiteral("dir/songs.lzh"));
        run.song(QStringLiteral("dir/a.mid"), "A");
        run.dialogs->folder = run.home.filePath(QStringLiteral("songs/dir"));
        run.window->command(ID_DIRECTORY_SELECT);
        QCOMPARE(run.window->list().count(), 1);
        run.app->settings.SearchArchive = 1;
        run.window->command(ID_DIRECTORY_SELECT);
        QCOMPARE(run.window->list().count(), 5);
    }
};

QTEST_MAIN(ArchiveTest)
#include "archive_test.moc"
