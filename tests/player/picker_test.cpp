// The file dialogs through the optional picker library (a stand-in for it
// lies on this test's library path).
#include "player_run.h"

#include "app/desktop/qvpicker.h"

#include <QLibrary>
#include <QTest>

#include <string>

using namespace std::string_literals;

namespace {

// One handle shared by the helpers below. QLibrary adds the platform's prefix and suffix to the
// name, and resolve() loads the library on first use.
QLibrary& picker() {
    static QLibrary library(QStringLiteral("qvpicker"));
    return library;
}

// The length goes along with the pointer because an answer may contain nulls, which would
// otherwise end it early.
void answer(const std::u16string& units) {
    using Answer = void (*)(const char16_t*, std::size_t);
    reinterpret_cast<Answer>(picker().resolve("fakePickerAnswer"))(units.data(), units.size());
}

QString asked(const char* what) {
    using Text = const char16_t* (*)();
    return QString::fromUtf16(reinterpret_cast<Text>(picker().resolve(what))());
}

std::u16string units(const QString& text) {
    return text.toStdU16String();
}

} // namespace

class PickerTest : public QObject {
    Q_OBJECT

private slots:
    void severalFilesComeAsAFolderAndNames() {
        PlayerRun run;
        run.song(QStringLiteral("a.mid"), "A");
        run.song(QStringLiteral("b.mid"), "B");
        const QString folder = run.home.filePath(QStringLiteral("songs"));
        // A folder, then names, each closed by a null. b.mid comes first to show that the picker's
        // order is kept and not sorted. The nulls are added as single characters, since a plain
        // literal would end at one.
        answer(units(folder) + u'\0' + u"b.mid" + u'\0' + u"a.mid" + u'\0');
        DesktopFileDialogs dialogs(nullptr);
        QCOMPARE(dialogs.OpenFiles(QString()), (QStringList{folder + QStringLiteral("/b.mid"),
                                                            folder + QStringLiteral("/a.mid")}));
        QCOMPARE(asked("fakePickerTitle"), QStringLiteral("Open MIDI file..."));
        QCOMPARE(asked("fakePickerFilter"),
                 QStringLiteral(
                     "All supported|*.mid;*.midi;*.rmi;*.lzh|MIDI files (*.MID)|*.mid;*.midi;*.rmi|"
                     "LHA archived (*.lzh)|*.lzh|All files (*.*)|*|"));
        using Flags = uint32_t (*)();
        QCOMPARE(reinterpret_cast<Flags>(picker().resolve("fakePickerFlags"))(),
                 uint32_t{QV_EXPLORER | QV_FILE_MUST_EXIST | QV_ALLOW_MULTI_SELECT});
    }

    void oneFileOrNothingThatExists() {
        PlayerRun run;
        const QString song = run.song(QStringLiteral("a.mid"), "A");
        DesktopFileDialogs dialogs(nullptr);
        // Without any null the answer is one full path, not a folder followed by names.
        answer(units(song));
        QCOMPARE(dialogs.OpenFiles(QString()), QStringList{song});
        // The s suffix keeps the inner nulls; as a plain literal the answer would end after
        // "folder".
        answer(u"/no/such/folder\0x.mid\0"s); // names nothing that exists
        QCOMPARE(dialogs.OpenFiles(QString()), QStringList{});
        answer(u""); // cancelled
        QCOMPARE(dialogs.OpenFiles(QString()), QStringList{});
    }

    void playlistsArePickedToo() {
        DesktopFileDialogs dialogs(nullptr);
        // Nothing is written at this path: unlike OpenFiles(), the playlist dialogs are expected
        // to hand back the answer without a file having been made there.
        answer(u"/music/list.m3u");
        QCOMPARE(dialogs.SavePlaylist(QString()), QStringLiteral("/music/list.m3u"));
        QCOMPARE(asked("fakePickerTitle"), QStringLiteral("Save playlist..."));
        QCOMPARE(asked("fakePickerFilter"),
                 QStringLiteral("M3U files (*.m3u)|*.m3u|All files (*.*)|*|"));
        // No new answer is given, so the library still returns the one set above.
        QCOMPARE(dialogs.OpenPlaylist(QString()), QStringLiteral("/music/list.m3u"));
        QCOMPARE(asked("fakePickerTitle"), QStringLiteral("Open playlist"));
    }
};

QTEST_MAIN(PickerTest)
#include "picker_test.moc"
