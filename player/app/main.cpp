// quaverly: plays MIDI files, and the MIDI files inside LHA archives, from a
// playlist. Usage: quaverly [FILE...]; each FILE (a MIDI file or an archive)
// joins the end of the saved playlist and the first of them plays. While a
// player runs, a later start hands it its files and ends.
#include "app/desktop/single_instance.h"
#include "app/desktop/termination.h"
#include "app/main_window.h"
#include "app/player_app.h"
#include "app/playlist/paths.h"
#include "settings/player_settings.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// Each argument is one file (a file manager passes each as its own), made
// absolute so that the playlist, and a player started elsewhere, find it.
QStringList givenFiles(const QStringList& arguments) {
    QStringList files;
    for (const QString& argument : arguments.mid(1))
        if (!argument.isEmpty()) files << QFileInfo(argument).absoluteFilePath();
    return files;
}

} // namespace

int main(int argc, char* argv[]) {
    // First made and last gone: the engine and the settings outlive the window.
    PlayerApp app(SettingsStore::defaultFile());
    QApplication qt(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltrano"));
    QApplication::setApplicationName(QStringLiteral("Quaverly"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quaverly"));
    const QStringList files = givenFiles(QApplication::arguments());

    SingleInstance instance(paths::instanceFolder());
    if (!instance.acquire()) {
        instance.handOver(files);
        return 0;
    }
    WriteProgramPath(QCoreApplication::applicationFilePath(), app.settingsFile);
    MainWindow window(app, files);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window,
                     &MainWindow::bringToFront);
    QObject::connect(&instance, &SingleInstance::filesGiven, &window, &MainWindow::openGivenFiles);
    const TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &window, &QWidget::close);
    QObject::connect(&qt, &QGuiApplication::commitDataRequest, &window, &MainWindow::saveState);
    window.show();
    window.bringToFront();
    return QApplication::exec();
}
