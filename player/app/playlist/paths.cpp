/*
 * Works out the player's folders from the environment and tidies up extracted files. The private
 * folder is made first and checked afterwards, so a new and an existing one pass the same test.
 * Deletion walks down through open descriptors and then back up through the same ones.
 */
#include "app/playlist/paths.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace paths {
namespace {

bool isOwnPrivateFolder(const QByteArray& path) {
    // lstat looks at a link itself, so a link to a folder fails the folder test below.
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
    return (info.st_mode & 0777) == 0700 || chmod(path.constData(), 0700) == 0;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is left with -1, so a descriptor is closed only once when the vector moves its
    // elements.
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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
    // The result is ignored because the folder may already exist; the check below decides.
    mkdir(native.constData(), 0700);
    return isOwnPrivateFolder(native) ? folder : QString();
}

void RemoveBelow(const QString& folder, const QString& relative) {
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) ||
        parts.contains(QStringLiteral(".")))
        return;
    // opened[i] is the folder that holds parts[i]: for a/b/song.mid these are `folder`, a and b.
    std::vector<Fd> opened;
    opened.emplace_back(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int parent = opened.back().get();
        if (parent < 0) return;
        opened.emplace_back(::openat(parent, QFile::encodeName(parts[i]).constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (opened.back().get() < 0) return;
    // unlinkat removes a link itself, never what it leads to.
    ::unlinkat(opened.back().get(), QFile::encodeName(parts.back()).constData(), 0);
    // Goes from the deepest folder up: for a/b/song.mid, b is removed from a, then a from
    // `folder`.
    for (qsizetype i = parts.size() - 2; i >= 0; --i)
        if (::unlinkat(opened[std::size_t(i)].get(), QFile::encodeName(parts[i]).constData(),
                       AT_REMOVEDIR) != 0)
            break; // not empty: it holds more than this member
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
