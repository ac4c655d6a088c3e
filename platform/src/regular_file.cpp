#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

RegularFile fail(int reason, int* failure) {
    if (failure != nullptr) *failure = reason;
    return nullptr;
}

} // namespace

RegularFile open_regular_file(const char* path, int* failure) {
    if (path == nullptr) return fail(ENOENT, failure);
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting;
    // it is cleared again once the file is known to be regular.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(errno, failure);
    struct stat status {};
    int reason = 0;
    if (::fstat(fd, &status) != 0)
        reason = errno;
    else if (!S_ISREG(status.st_mode))
        reason = NOT_REGULAR_FILE;
    if (reason != 0) {
        ::close(fd);
        return fail(reason, failure);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file = nullptr;
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        (file = ::fdopen(fd, "rb")) == nullptr) {
        reason = errno;
        ::close(fd);
        return fail(reason, failure);
    }
    if (failure != nullptr) *failure = 0;
    return RegularFile(file);
}

const char* open_failure_text(int failure) {
    return failure == NOT_REGULAR_FILE ? "not a regular file" : std::strerror(failure);
}

} // namespace platform
