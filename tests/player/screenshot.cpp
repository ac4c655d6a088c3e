// Takes the README's pictures: the main window while a song plays, or the
// options dialog. The player runs offscreen on fresh folders with the engine
// on its silent output.
// Usage: quaverly_screenshot OUTPUT.png SONG...
//        quaverly_screenshot --options OUTPUT.png
#include "player_run.h"

#include "app/controller.h"
#include "app/display/display_strip.h"
#include "settings/options_dialog.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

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

} // namespace

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool optionsDialog = arguments.size() == 3 && arguments[1] == u"--options";
    if (arguments.size() < 3) {
        qCritical("usage: quaverly_screenshot OUTPUT.png SONG... | --options OUTPUT.png");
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
                                     : mainWindow(run, arguments[1], arguments.mid(2));
    run.stop();
    return saved ? 0 : 1;
}
