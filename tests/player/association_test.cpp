// The ".mid" association: the desktop entry and mimeapps.list it writes.
#include "player_run.h"

#include "app/input/commands.h"
#include "settings/about_box.h"
#include "settings/file_association.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

// "About...", then "Register file types..." answered with `answer`.
void registerFromAbout(PlayerRun& run, QMessageBox::StandardButton answer) {
    // The answers are set up from the outside in: the about box's before ID_ABOUT is sent, the
    // prompt's before the click that raises it, because a running modal dialog holds its caller up
    // until it closes.
    onModal<AboutBox>([answer](AboutBox& about) {
        onModal<QMessageBox>([answer](QMessageBox& prompt) { prompt.button(answer)->click(); });
        for (QPushButton* button : about.findChildren<QPushButton*>())
            if (button->text() == QLatin1StringView("Register file types...")) button->click();
        about.accept();
    });
    run.window->command(ID_ABOUT);
}

} // namespace

// The text functions are compared on strings alone first, then the files are written through the
// about box, and last a real launcher reads them.
class AssociationTest : public QObject {
    Q_OBJECT

private slots:
    void execQuotesTheProgramPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/quaverly"
                               << "\"/usr/bin/quaverly\"";
        QTest::newRow("spaces") << "/opt/My Music/quaverly"
                                << "\"/opt/My Music/quaverly\"";
        // Two layers of escaping add up: quoting puts a backslash before the quote, the dollar and
        // the backtick, and the entry's string format doubles that backslash, so two stand before
        // each. The percent sign is doubled instead, as a single one starts a field code.
        QTest::newRow("quoting's reserved") << "/o/a\"b$c`d%e"
                                            << "\"/o/a\\\\\"b\\\\$c\\\\`d%%e\"";
        // One backslash becomes four: two from quoting, and each of those doubled by the string
        // format.
        QTest::newRow("backslash") << "/o/a\\b"
                                   << "\"/o/a\\\\\\\\b\"";
        // A newline gets one backslash, so it must not pass through the doubling the others get.
        QTest::newRow("newline") << "/o/a\nb"
                                 << "\"/o/a\\nb\"";
    }

    void execQuotesTheProgramPath() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(ExecArgument(path), std::optional(exec));
    }

    void pathsAnEntryCannotHoldAreRefused() {
        QCOMPARE(ExecArgument(QStringLiteral("/o/a\x01")), std::nullopt);
        // U+FFFD is what decoding leaves for bytes that are no valid text, so the real file name
        // cannot be got back from such a path.
        QCOMPARE(ExecArgument(QString::fromUtf16(u"/o/\uFFFD")), std::nullopt);
        QVERIFY(!AssociateMidiFiles(QStringLiteral("/o/a\x01")));
    }

    void mimeAppsKeepsItsOtherLines_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray midi = "audio/midi=quaverly.desktop\n";
        QTest::newRow("no file") << QByteArray() << "[Default Applications]\n" + midi;
        QTest::newRow("other groups")
            << QByteArray("[Added Associations]\naudio/midi=other.desktop;\n")
            << "[Added Associations]\naudio/midi=other.desktop;\n[Default Applications]\n" + midi;
        // The old line is matched despite the spaces around its equals sign and dropped; the new
        // one goes right under the group's header, not into the old place.
        QTest::newRow("another handler")
            << QByteArray("# mine\n[Default Applications]\ntext/plain=ed.desktop\n"
                          "audio/midi = other-player.desktop\n\n[Removed Associations]\nx/y=z\n")
            << "# mine\n[Default Applications]\n" + midi +
                   "text/plain=ed.desktop\n\n[Removed Associations]\nx/y=z\n";
        // The CRLF of the header is kept, while the added line ends in a bare LF and the
        // unfinished last line gains one.
        QTest::newRow("no last line end")
            << QByteArray("[Default Applications]\r\nimage/png=gimp.desktop")
            << "[Default Applications]\r\n" + midi + "image/png=gimp.desktop\n";
    }

    void mimeAppsKeepsItsOtherLines() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(WithMidiDefault(before), after);
        // A second pass over its own result must change nothing, or registering again would pile
        // up lines.
        QCOMPARE(WithMidiDefault(after), after);
    }

    void registeringWritesTheUsersFilesOnlyOnOk() {
        PlayerRun run;
        run.start();
        const QString entry =
            run.home.filePath(QStringLiteral("data/applications/quaverly.desktop"));
        const QString mimeApps = run.home.filePath(QStringLiteral("config/mimeapps.list"));
        const QByteArray mine = "[Default Applications]\ntext/plain=ed.desktop\n";
        QFile seeded(mimeApps);
        QVERIFY(seeded.open(QIODevice::WriteOnly) && seeded.write(mine) == mine.size());
        seeded.close();

        registerFromAbout(run, QMessageBox::Cancel);
        QVERIFY(!QFile::exists(entry));
        QCOMPARE(readAll(mimeApps), mine);

        registerFromAbout(run, QMessageBox::Ok);
        const QByteArray written = readAll(entry);
        const QString program = QCoreApplication::applicationFilePath();
        QVERIFY(written.contains(QByteArray("\nExec=\"" + program.toUtf8() + "\" %f\n")));
        // Worked out from the text of the path alone: /usr/bin/quaverly gives
        // /usr/share/icons/hicolor/scalable/apps/quaverly.svg.
        const QString icon =
            QDir::cleanPath(QFileInfo(program).path() +
                            QStringLiteral("/../share/icons/hicolor/scalable/apps/quaverly.svg"));
        QVERIFY(written.contains(QByteArray("\nIcon=" + icon.toUtf8() + '\n')));
        QVERIFY(written.contains("MimeType=audio/midi;"));
        QCOMPARE(readAll(mimeApps), WithMidiDefault(mine));

        registerFromAbout(run, QMessageBox::Ok);
        QCOMPARE(readAll(entry), written);
        QCOMPARE(readAll(mimeApps), WithMidiDefault(mine));
        // Hidden files are listed too, so a temporary file left behind by the writing would show
        // up.
        const auto files = [&](const char* folder) {
            return QDir(run.home.filePath(QLatin1StringView(folder)))
                .entryList(QDir::Files | QDir::Hidden);
        };
        QCOMPARE(files("config"), QStringList{QStringLiteral("mimeapps.list")});
        QCOMPARE(files("data/applications"), QStringList{QStringLiteral("quaverly.desktop")});
    }

    // The desktop's own launcher (GLib) opens a song with the program that
    // registered, however odd the folder it lies in. (GLib checks that the
    // program exists before it undoes the "%%" escape, so a '%' in the path
    // is left out here.)
    void theDesktopOpensSongsWithTheRegisteredProgram() {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty()) QSKIP("GLib's gio is not installed");
        PlayerRun run; // its own XDG folders
        const QString args = run.home.filePath(QStringLiteral("args"));
        // The script writes its own path and then its arguments to args, a line for each, as
        // printf repeats its format.
        const QString program = run.file(QStringLiteral("My $Apps \"q\" \\x/quaverly"),
                                         "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" +
                                             QFile::encodeName(args) + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(AssociateMidiFiles(program));
        const QString song = run.song(QStringLiteral("a song.mid"));
        QCOMPARE(QProcess::execute(gio, {QStringLiteral("open"), song}), 0);
        // The launched program runs on its own, so gio's exit code of 0 does not mean that the
        // script has written yet.
        QVERIFY(PlayerRun::waitUntil([&] { return QFile(args).size() > 0; }));
        QCOMPARE(readAll(args), (program + u'\n' + song + u'\n').toUtf8());
    }
};

QTEST_MAIN(AssociationTest)
#include "association_test.moc"
