// quaverly: plays MIDI files, and the MIDI files inside LHA archives, from a
// playlist. Usage: quaverly [FILE]; FILE (a MIDI file or an archive) is played
// at once instead of the default playlist.
#include "app/desktop/single_instance.h"
#include "app/main_window.h"
#include "app/player_app.h"
#include "app/playlist/paths.h"
#include "settings/player_settings.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// The whole command line after the program is one path, as the shell's file
// association passes it; made absolute so the playlist keeps a full path.
QString commandLinePath(const QStringList& arguments) {
    const QString path = arguments.mid(1).join(u' ');
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

int main(int argc, char* argv[]) {
    // First made and last gone: the engine and the settings outlive the window.
    PlayerApp app(SettingsStore::defaultFile());
    QApplication qt(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltrano"));
    QApplication::setApplicationName(QStringLiteral("Quaverly"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quaverly"));

    SingleInstance instance(paths::instanceFolder());
    if (!instance.acquire()) {
        instance.raiseRunning();
        return 0;
    }
    WriteProgramPath(QCoreApplication::applicationFilePath(), app.settingsFile);
    MainWindow window(app, commandLinePath(QApplication::arguments()));
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window,
                     &MainWindow::bringToFront);
    window.show();
    window.bringToFront();
    return QApplication::exec();
}
