// Takes the README's pictures: the main window while a song plays (light,
// dark, or with the filter open), the options dialog, or the lyrics pane
// during a karaoke song. The player runs offscreen on fresh folders with
// the engine on its silent output; the scale comes from QT_SCALE_FACTOR.
// Usage: quaverly_screenshot [--dark] [--filter TEXT] OUTPUT.png SONG...
//        quaverly_screenshot --options OUTPUT.png
//        quaverly_screenshot --lyrics OUTPUT.png
#include "player_run.h"

#include "app/controller.h"
#include "app/display/display_strip.h"
#include "app/display/lyrics_pane.h"
#include "app/input/filter_field.h"
#include "app/playlist/playlist_view.h"
#include "settings/options_dialog.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include "smf_builder.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTest>

namespace {

struct Picture {
    bool options = false;
    bool lyrics = false;
    bool dark = false;
    QString filter;
    QString output;
    QStringList songs;
};

std::optional<Picture> parse(QStringList arguments) {
    Picture picture;
    while (!arguments.isEmpty() && arguments.front().startsWith(u"--")) {
        const QString option = arguments.takeFirst();
        if (option == u"--options")
            picture.options = true;
        else if (option == u"--lyrics")
            picture.lyrics = true;
        else if (option == u"--dark")
            picture.dark = true;
        else if (option == u"--filter" && !arguments.isEmpty())
            picture.filter = arguments.takeFirst();
        else
            return std::nullopt;
    }
    if (arguments.isEmpty()) return std::nullopt;
    picture.output = arguments.takeFirst();
    picture.songs = arguments;
    if ((picture.options || picture.lyrics) != picture.songs.isEmpty()) return std::nullopt;
    return picture;
}

bool mainWindow(PlayerRun& run, const Picture& picture) {
    run.open(picture.songs);
    run.window->show(); // at the size a first start gives it on this screen
    run.window->list().setCurrentRow(1);
    run.window->controller().PlaySelected();
    if (!picture.filter.isEmpty()) {
        run.window->filter().open();
        run.window->filter().setText(picture.filter);
    }
    // Some seconds into the song, so that the seek bar shows.
    const auto played = [&] { return run.playing() && run.window->display().position() >= 9; };
    return PlayerRun::waitUntil(played) && run.window->grab().save(picture.output);
}

bool options(PlayerRun& run, const QString& output) {
    OptionsDialog dialog(run.window.get(), &run.app->settings);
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
    const auto picture = parse(QApplication::arguments().mid(1));
    if (!picture) {
        qCritical("usage: quaverly_screenshot [--dark] [--filter TEXT] OUTPUT.png SONG... | "
                  "--options OUTPUT.png | --lyrics OUTPUT.png");
        return 2;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (picture->dark) QApplication::setPalette(darkPalette());
    PlayerRun run;
    if (picture->options) { // as a new user sees it: on the project's own patch set
        SettingsStore store(run.settingsFile());
        store.setText(MidiSettings::kConfigFile, QStringLiteral("korvel.cfg"));
        store.sync();
    }
    run.start();
    const bool saved = picture->options  ? options(run, picture->output)
                       : picture->lyrics ? lyrics(run, picture->output)
                                         : mainWindow(run, *picture);
    run.stop();
    return saved ? 0 : 1;
}
