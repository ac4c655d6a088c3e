// A playlist file: plain lines, 3-line archive-member records, relative
// paths, file:// URIs, very long lines, binary. Every entry's texts are valid
// UTF-16 of at most one line each (a relative path with the playlist's
// folder before it), and a member record has its three parts.
#include "app/playlist/m3u.h"
#include "utf16_check.h"

#include <QString>

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a regular file that ReadM3u opens by name.
class MemoryPlaylist {
public:
    MemoryPlaylist(const uint8_t* data, std::size_t size)
        : fd_(memfd_create("playlist.m3u", MFD_CLOEXEC)) {
        if (fd_ >= 0 && ::write(fd_, data, size) != static_cast<ssize_t>(size)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~MemoryPlaylist() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryPlaylist(const MemoryPlaylist&) = delete;
    MemoryPlaylist& operator=(const MemoryPlaylist&) = delete;

    bool ok() const { return fd_ >= 0; }
    QString path() const { return QString::fromStdString("/proc/self/fd/" + std::to_string(fd_)); }

private:
    int fd_;
};

// A line is read up to 65536 bytes, each of which decodes to at most one
// unit; a relative path gains the folder "/proc/self/fd/".
constexpr qsizetype MAX_TEXT_UNITS = 65536 + 64;

bool sound(const QString& text) {
    return text.size() <= MAX_TEXT_UNITS &&
           fuzzing::valid_utf16(reinterpret_cast<const char16_t*>(text.utf16()),
                                static_cast<std::size_t>(text.size())) &&
           !text.contains(QChar(u'\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MemoryPlaylist playlist(data, size);
    if (!playlist.ok()) return 0;
    for (const PlaylistEntry& entry : ReadM3u(playlist.path())) {
        if (!sound(entry.path) || !sound(entry.memberName)) __builtin_trap();
        if (entry.kind != EntryArchiveMember && !entry.memberName.isEmpty()) __builtin_trap();
    }
    return 0;
}
