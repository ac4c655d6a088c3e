/*
 * Turns one parsed member into a file below a destination folder or into bytes in memory. Both
 * ways run through decode_checked, which seeks to the packed data and takes length and CRC while a
 * sink receives the output. For a file, the name is first split and vetted without touching the
 * disk; then folders are opened one level at a time by descriptor, and the file is created inside
 * the last of them. Time and attribute follow the data, and a failed result is deleted again.
 */
#include "lha/extract.h"

#include "lha/decoder.h"
#include "lha/file_time.h"
#include "platform/text.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lha {
namespace {

constexpr std::size_t PATH_UNITS = 260;
constexpr uint16_t READ_ONLY = 0x01;
constexpr std::size_t NAME_UNITS = sizeof(LzhHeaderInfo::fileName) / sizeof(char16_t);

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        // The swap hands the old descriptor to the temporary, which closes it. In
        // open_output_folder the parent therefore stays open until the child has been opened
        // relative to it.
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool is_separator(char16_t c) {
    return c == u'\\' || c == u'/';
}

struct OutputPath {
    std::vector<std::string> folders; // below the destination, in order
    std::string file;                 // empty for a folder entry
};

// Here written only means that the name is accepted. Empty parts and '.' are dropped unless they
// end the name, where they leave the file empty: 'a\.\b\' gives the folders a and b and no file.
ExtractStatus split_output_path(std::u16string_view destination, std::u16string_view name,
                                OutputPath& path) {
    // Counted in UTF-16 units with one for the separator: a destination of 200 and a name of 58
    // make 259 and pass, a name of 59 is refused.
    if (destination.size() + 1 + name.size() >= PATH_UNITS) return ExtractStatus::path_too_long;
    if (name.empty()) return ExtractStatus::empty_name;
    if (is_separator(name.front())) return ExtractStatus::unsafe_name;
    std::vector<std::string> parts;
    // Running while begin equals the size gives a trailing separator its own empty last part. The
    // last round always adds a part, so back() below has an element.
    for (std::size_t begin = 0; begin <= name.size();) {
        std::size_t end = begin;
        while (end < name.size() && !is_separator(name[end]))
            ++end;
        const std::u16string_view part = name.substr(begin, end - begin);
        if (part == u"..") return ExtractStatus::unsafe_name;
        if (!part.empty() && part != u".")
            parts.push_back(platform::utf16_to_utf8(part));
        else if (end == name.size())
            parts.emplace_back(); // a trailing separator: no file
        begin = end + 1;
    }
    path.file = std::move(parts.back());
    parts.pop_back();
    path.folders = std::move(parts);
    return ExtractStatus::written;
}

// Opens the folder `name` in `parent`, making it when missing and allowed.
// Only the caller's own destination may be reached through a link.
UniqueFd open_folder(int parent, const std::string& name, bool create, bool follow_link) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
    int fd = ::openat(parent, name.c_str(), flags);
    // EEXIST means the name appeared in between, perhaps made by another process. The second open
    // uses the same flags, so O_NOFOLLOW still applies below the destination.
    if (fd < 0 && errno == ENOENT && create &&
        (::mkdirat(parent, name.c_str(), 0777) == 0 || errno == EEXIST))
        fd = ::openat(parent, name.c_str(), flags);
    return UniqueFd(fd);
}

UniqueFd open_output_folder(const std::string& destination, const std::vector<std::string>& folders,
                            FolderCreation creation) {
    // With last_level, 'a\b\c.txt' needs the destination and a to exist and may make only b. A
    // name without folders makes the destination itself the last level.
    UniqueFd folder = open_folder(AT_FDCWD, destination, folders.empty(), true);
    for (std::size_t i = 0; i < folders.size() && folder.get() >= 0; ++i) {
        const bool create = creation == FolderCreation::every_level || i + 1 == folders.size();
        folder = open_folder(folder.get(), folders[i], create, false);
    }
    return folder;
}

// Has to run after the last write, which would set a new modification time. Failures are ignored
// and do not cost the extracted file. Read-only clears the write bits, for example 0644 to 0444.
void apply_time_and_attribute(int fd, const LzhHeaderInfo& member) {
    if (member.lastWriteTime != 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, file_time_to_timespec(member.lastWriteTime)};
        ::futimens(fd, times);
    }
    struct stat info {};
    if ((member.attribute & READ_ONLY) && ::fstat(fd, &info) == 0)
        ::fchmod(fd, info.st_mode & 07777 & ~mode_t{0222});
}

} // namespace

ExtractStatus check_output_path(std::u16string_view destination, std::u16string_view name) {
    OutputPath path;
    return split_output_path(destination, name, path);
}

CheckedDecode decode_checked(std::FILE* archive, const Member& member, Sink* sink) {
    const LzhHeaderInfo& info = member.info;
    CheckedSink checked(sink);
    const off_t data = static_cast<off_t>(info.headerOffset) + info.headerSize;
    const DecodeResult result =
        fseeko(archive, data, SEEK_SET) != 0
            ? DecodeResult::stopped
            : decode_member(info.method, archive, info.packedSize, info.unpackedSize, checked);
    return {result, checked.length(), checked.crc()};
}

ExtractStatus extract_to_folder(std::FILE* archive, const Member& whole,
                                std::u16string_view destination, FolderCreation creation) {
    const LzhHeaderInfo& member = whole.info;
    const std::u16string_view name(member.fileName,
                                   platform::utf16_length(member.fileName, NAME_UNITS));
    OutputPath path;
    const ExtractStatus checked = split_output_path(destination, name, path);
    if (checked != ExtractStatus::written) return checked;
    const UniqueFd folder =
        open_output_folder(platform::utf16_to_utf8(destination), path.folders, creation);
    if (folder.get() < 0) return ExtractStatus::cannot_make_folder;
    if (path.file.empty()) return ExtractStatus::folder_made;
    // Tested before the unlink, so a member that cannot be decoded leaves an existing file in
    // place, and after the folder case, since a folder entry needs no decoder.
    if (!is_known_method(member.method)) return ExtractStatus::unknown_method;

    // Whatever stands at the name (a file, a link) is removed first, so
    // that the exclusive creation below never follows a link.
    const char* file = path.file.c_str();
    if (::unlinkat(folder.get(), file, 0) != 0 && errno != ENOENT)
        return ExtractStatus::cannot_create_file;
    UniqueFd out(
        ::openat(folder.get(), file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) return ExtractStatus::cannot_create_file;

    FileSink sink(out.get());
    const CheckedDecode decoded = decode_checked(archive, whole, &sink);
    ExtractStatus status = ExtractStatus::written;
    if (decoded.result == DecodeResult::no_memory)
        status = ExtractStatus::no_memory;
    else if (decoded.result == DecodeResult::stopped)
        status = ExtractStatus::write_failed;
    else if (!decoded.intact(whole))
        status = ExtractStatus::damaged;
    if (status == ExtractStatus::written) {
        apply_time_and_attribute(out.get(), member);
        // A delayed write error may show only at close, so its result counts. release() comes
        // first to keep the destructor from closing the same number again.
        if (::close(out.release()) == 0) return ExtractStatus::written;
        status = ExtractStatus::write_failed;
    }
    // A file cut short or wrong would pass for the member: it goes.
    ::unlinkat(folder.get(), file, 0);
    return status;
}

// Returns the bytes delivered, or 0 on failure. With a member of 1000 bytes and room for 400, a
// stop after 400 returns 400 without a CRC check; once the full length was decoded, the CRC must
// match.
std::size_t extract_to_memory(std::FILE* archive, const Member& member, uint8_t* buffer,
                              std::size_t capacity) {
    if (capacity == 0) return 0;
    MemorySink sink(buffer, capacity);
    const CheckedDecode decoded = decode_checked(archive, member, &sink);
    const bool whole = decoded.length == member.info.unpackedSize;
    // A full buffer stops the decoding: a first part cannot be checked yet.
    const bool first_part =
        decoded.result == DecodeResult::stopped && sink.delivered() == capacity && !whole;
    const bool checked =
        (decoded.result == DecodeResult::complete || decoded.result == DecodeResult::stopped) &&
        whole && decoded.crc == member.dataCrc;
    return first_part || checked ? sink.delivered() : 0;
}

const char* status_text(ExtractStatus status) {
    switch (status) {
    case ExtractStatus::written:
        return "extracted";
    case ExtractStatus::folder_made:
        return "folder";
    case ExtractStatus::empty_name:
        return "not written: empty name";
    case ExtractStatus::unsafe_name:
        return "not written: unsafe name (absolute or with '..')";
    case ExtractStatus::path_too_long:
        // The number repeats PATH_UNITS and must change with it.
        return "not written: path of 260 characters or more";
    case ExtractStatus::cannot_make_folder:
        return "not written: cannot make or open its folder";
    case ExtractStatus::cannot_create_file:
        return "not written: cannot create the file";
    case ExtractStatus::write_failed:
        return "not written: reading or writing failed";
    case ExtractStatus::no_memory:
        return "not written: out of memory";
    case ExtractStatus::damaged:
        return "not written: damaged (length or CRC differ from the header)";
    case ExtractStatus::unknown_method:
        return "not written: unknown method";
    }
    return "";
}

} // namespace lha
