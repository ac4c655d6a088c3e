// Takes the README's pictures: the main window while a song plays, the
// options dialog, or the lyrics pane during a karaoke song. The player runs
// offscreen on fresh folders with the engine on its silent output.
// Usage: quaverly_screenshot OUTPUT.png SONG...
//        quaverly_screenshot --options OUTPUT.png
//        quaverly_screenshot --lyrics OUTPUT.png
#include "player_run.h"

#include "app/controller.h"
#include "app/display/display_strip.h"
#include "app/display/lyrics_pane.h"
#include "settings/options_dialog.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include "smf_builder.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

namespace {

bool mainWindow(PlayerRun& run, const QString& output, const QStringList& songs) {
    run.open(songs);
    run.window->resize(380, 420);
    run.window->show();
    run.window->list().setCurrentRow(1);
    run.window->controller().PlaySelected();
    // Some seconds into the song, so that the seek bar shows.
    const auto played = [&] { return run.playing() && run.window->display().position() >= 9; };
    return PlayerRun::waitUntil(played) && run.window->grab().save(output);
}

bool options(PlayerRun& run, const QString& output) {
    OptionsDialog dialog(run.window.get());
    dialog.show();
    QTest::qWait(100); // laid out and painted
    return dialog.grab().save(output);
}

// "Twinkle, twinkle, little star" as a karaoke file: a syllable and a note
// a beat, the long notes two.
QByteArray twinkleKaraoke() {
    struct Sung {
        const char* syllable;
        int note, beats;
    };
    const Sung song[] = {
        {"\\Twin", 60, 1}, {"kle ", 60, 1},  {"twin", 67, 1},  {"kle ", 67, 1},   {"lit", 69, 1},
        {"tle ", 69, 1},   {"star", 67, 2},  {"/How ", 65, 1}, {"I ", 65, 1},     {"won", 64, 1},
        {"der ", 64, 1},   {"what ", 62, 1}, {"you ", 62, 1},  {"are", 60, 2},    {"\\Up ", 67, 1},
        {"a", 67, 1},      {"bove ", 65, 1}, {"the ", 65, 1},  {"world ", 64, 1}, {"so ", 64, 1},
        {"high", 62, 2},
    };
    test::Track header, words, music;
    header.meta(0, 1, "@KMIDI KARAOKE FILE").end();
    words.meta(0, 1, "@TTwinkle Twinkle");
    int gap = 0;
    for (const Sung& s : song) {
        words.meta(gap, 1, s.syllable);
        music.note_on(0, 0, s.note, 100).note_off(240 * s.beats, 0, s.note);
        gap = 240 * s.beats;
    }
    return QByteArray::fromStdString(test::smf(1, 240, {header, words.end(), music.end()}));
}

// The strip, the seek bar and the pane while "what" is sung.
bool lyrics(PlayerRun& run, const QString& output) {
    run.open({run.file(QStringLiteral("twinkle.kar"), twinkleKaraoke())});
    run.window->resize(380, 420);
    run.window->show();
    run.window->list().setCurrentRow(0);
    run.window->controller().PlaySelected();
    LyricsPane& pane = run.window->lyricsPane();
    if (!PlayerRun::waitUntil([&] { return pane.isVisible() && pane.heard() >= 12; })) return false;
    const QPoint below = pane.mapTo(run.window.get(), QPoint(0, pane.height()));
    return run.window->grab(QRect(0, 0, run.window->width(), below.y())).save(output);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool optionsDialog = arguments.size() == 3 && arguments[1] == u"--options";
    const bool lyricsPane = arguments.size() == 3 && arguments[1] == u"--lyrics";
    if (arguments.size() < 3) {
        qCritical("usage: quaverly_screenshot OUTPUT.png SONG... | --options OUTPUT.png | "
                  "--lyrics OUTPUT.png");
        return 2;
    }
    PlayerRun run;
    if (optionsDialog) { // as a new user sees it: on the project's own patch set
        SettingsStore store(run.settingsFile());
        store.setText(MidiSettings::kConfigFile, QStringLiteral("korvel.cfg"));
        store.sync();
    }
    run.start();
    const bool saved = optionsDialog ? options(run, arguments[2])
                       : lyricsPane  ? lyrics(run, arguments[2])
                                     : mainWindow(run, arguments[1], arguments.mid(2));
    run.stop();
    return saved ? 0 : 1;
}
