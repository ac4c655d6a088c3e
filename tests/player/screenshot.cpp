// Takes the README's picture of the main window while a song plays: the
// player runs offscreen on fresh folders with the engine on its silent
// output. Usage: quaverly_screenshot OUTPUT.png SONG...
#include "player_run.h"

#include "app/controller.h"
#include "app/display_strip.h"

#include <QApplication>
#include <QListWidget>

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3) {
        qCritical("usage: quaverly_screenshot OUTPUT.png SONG...");
        return 2;
    }
    PlayerRun run;
    run.start();
    run.open(arguments.mid(2));
    run.window->resize(380, 420);
    run.window->show();
    run.window->list().setCurrentRow(1);
    run.window->controller().PlaySelected();
    // Some seconds into the song, so that the seek bar shows.
    const auto played = [&] { return run.playing() && run.window->display().position() >= 9; };
    if (!PlayerRun::waitUntil(played)) return 1;
    const bool saved = run.window->grab().save(arguments[1]);
    run.stop();
    return saved ? 0 : 1;
}
