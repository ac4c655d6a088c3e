#include "app/playlist/paths.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace paths {
namespace {

bool isOwnPrivateFolder(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
    return (info.st_mode & 0777) == 0700 || chmod(path.constData(), 0700) == 0;
}

QString runtimeDir() {
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

} // namespace

QString privateFolder() {
    const QString base = runtimeDir();
    const QString folder = !base.isEmpty()
                               ? QString(base + QLatin1StringView("/quaverly"))
                               : QString(QDir::tempPath() + QLatin1StringView("/quaverly-") +
                                         QString::number(getuid()));
    const QByteArray native = QFile::encodeName(folder);
    mkdir(native.constData(), 0700);
    return isOwnPrivateFolder(native) ? folder : QString();
}

QString instanceFolder() {
    const QString runtime = runtimeDir();
    return !runtime.isEmpty() ? runtime : privateFolder();
}

QString defaultPlaylist() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1StringView("/quaverly/default.m3u");
}

} // namespace paths
