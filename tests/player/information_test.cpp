// The MIDI information dialog on a file and on archive members.
#include "player_run.h"

#include "app/information_dialog.h"
#include "app/input/commands.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"
#include "smf_builder.h"
#include "temp_dir.h"

#include <QTest>

namespace {

struct Shown {
    QString path, title, copyright;
    bool copyExisted = false;
};

// Runs "Information..." on `line` and closes the dialog with OK; notes
// whether `copy` existed meanwhile.
Shown informationOn(PlayerRun& run, int line, const QString& copy = {}) {
    run.window->list().setCurrentRow(line);
    Shown shown;
    onModal<InformationDialog>([&](InformationDialog& dialog) {
        shown = {dialog.path(), dialog.title(), dialog.copyright(), QFile::exists(copy)};
        dialog.accept();
    });
    run.window->command(ID_INFORMATION);
    return shown;
}

} // namespace

class InformationTest : public QObject {
    Q_OBJECT

private slots:
    void aFileShowsItsPathTitleAndCopyright() {
        PlayerRun run;
        run.start();
        test::Track track;
        track.meta(0, 2, "(C) 1999 Someone").meta(0, 3, "Night Train");
        track.note_on(0, 0, 60, 100).note_off(96, 0, 60).end();
        const std::string bytes = test::smf(0, 96, {track});
        const QString path =
            run.file(QStringLiteral("train.mid"), QByteArray::fromStdString(bytes));
        run.open({path, run.song(QStringLiteral("plain.mid"))});

        const Shown titled = informationOn(run, 0);
        QCOMPARE(titled.path, path);
        QCOMPARE(titled.title, QStringLiteral("Night Train"));
        QCOMPARE(titled.copyright, QStringLiteral("(C) 1999 Someone"));
        const Shown plain = informationOn(run, 1);
        QVERIFY(plain.title.isEmpty() && plain.copyright.isEmpty());
    }

    // The extracted copy of a member is gone after the dialog, unless the
    // member is current and plays from it.
    void aMemberIsExtractedForTheDialog() {
        PlayerRun run;
        run.start();
        const QString archive =
            QString::fromStdString((test::data_dir() / "lha" / "A_multi_mixed.lzh").string());
        run.open({archive});
        const QString current = run.tempFolder() + QStringLiteral("/midi/train.mid");
        const QString other = run.tempFolder() + QStringLiteral("/midi/chugga.mid");

        const Shown member = informationOn(run, 1, other);
        const QString name = run.window->playlist().entryAt(1)->memberName;
        QVERIFY(name.endsWith(QLatin1StringView("chugga.mid")));
        QCOMPARE(member.path, archive + u'\n' + name); // the archive and the member, not the copy
        QVERIFY(member.copyExisted);
        QVERIFY(!QFile::exists(other));

        QVERIFY(informationOn(run, 0).path.endsWith(QLatin1StringView("train.mid")));
        QVERIFY(QFile::exists(current));
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
    }
};

QTEST_MAIN(InformationTest)
#include "information_test.moc"
