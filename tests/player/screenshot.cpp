// Takes the README's pictures: the main window while a song plays (light,
// dark, or with the filter open), or the options dialog. The player runs
// offscreen on fresh folders with the engine on its silent output; the
// scale comes from QT_SCALE_FACTOR.
// Usage: quaverly_screenshot [--dark] [--filter TEXT] OUTPUT.png SONG...
//        quaverly_screenshot --options OUTPUT.png
#include "player_run.h"

#include "app/controller.h"
#include "app/display/display_strip.h"
#include "app/input/filter_field.h"
#include "settings/options_dialog.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QListWidget>
#include <QStyleFactory>
#include <QTest>

namespace {

struct Picture {
    bool options = false;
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
    if (picture.options != picture.songs.isEmpty()) return std::nullopt;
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

} // namespace

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    const auto picture = parse(QApplication::arguments().mid(1));
    if (!picture) {
        qCritical("usage: quaverly_screenshot [--dark] [--filter TEXT] OUTPUT.png SONG... | "
                  "--options OUTPUT.png");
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
    const bool saved = picture->options ? options(run, picture->output) : mainWindow(run, *picture);
    run.stop();
    return saved ? 0 : 1;
}
