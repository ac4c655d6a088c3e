// The four exported functions: thin wrappers that let no exception out.
#include "lzh_archive.h"

#include "lha/extract.h"
#include "lha/member_header.h"
#include "platform/text.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

int find_next(void* archive, LzhHeaderInfo* info, unsigned char* buffer, unsigned long capacity,
              unsigned long* decoded) {
    if (archive == nullptr || info == nullptr) return 0;
    auto* file = static_cast<std::FILE*>(archive);
    lha::Member member;
    if (!lha::find_member(file, member)) return 0;
    *info = member.info;
    if (buffer != nullptr) {
        const std::size_t count = lha::extract_to_memory(file, member.info, buffer, capacity);
        if (decoded != nullptr) *decoded = count;
    }
    return 1;
}

} // namespace

extern "C" {

LZH_API int CheckArchive(const char16_t* archivePath) noexcept {
    if (archivePath == nullptr) return 0;
    try {
        const std::string path = platform::utf16_to_utf8(archivePath);
        const std::unique_ptr<std::FILE, FileCloser> archive(std::fopen(path.c_str(), "rbe"));
        lha::Member member;
        return archive && lha::find_member(archive.get(), member) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

LZH_API int FindFirstFileFromArchive(void* archive, LzhHeaderInfo* info, unsigned char* buffer,
                                     unsigned long capacity, unsigned long* decoded) noexcept {
    try {
        if (archive == nullptr || fseeko(static_cast<std::FILE*>(archive), 0, SEEK_SET) != 0)
            return 0;
        return find_next(archive, info, buffer, capacity, decoded);
    } catch (...) {
        return 0;
    }
}

LZH_API int FindNextFileFromArchive(void* archive, LzhHeaderInfo* info, unsigned char* buffer,
                                    unsigned long capacity, unsigned long* decoded) noexcept {
    try {
        return find_next(archive, info, buffer, capacity, decoded);
    } catch (...) {
        return 0;
    }
}

LZH_API int Extract(void* archive, unsigned long headerOffset, const char16_t* memberName,
                    const char16_t* destinationFolder) noexcept {
    if (archive == nullptr || memberName == nullptr || destinationFolder == nullptr) return 0;
    try {
        auto* file = static_cast<std::FILE*>(archive);
        if (headerOffset > UINT32_MAX ||
            fseeko(file, static_cast<off_t>(headerOffset), SEEK_SET) != 0)
            return 0;
        lha::Member member;
        if (!lha::parse_member_header(file, member)) return 0;
        if (std::u16string_view(member.info.fileName) != std::u16string_view(memberName)) return 0;
        lha::extract_to_folder(file, member.info, destinationFolder,
                               lha::FolderCreation::last_level);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
