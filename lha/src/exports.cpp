// The four exported functions: thin wrappers that let no exception out.
#include "lzh_archive.h"

#include "lha/extract.h"
#include "lha/member_header.h"
#include "platform/regular_file.h"
#include "platform/text.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The search starts at the archive's current file position, which is the only state carried from
// one call to the next: a found header, and then any decoding, moves it forward. A null archive or
// info gives 0, as does a search that finds nothing within limit.
int find_next(void* archive, LzhHeaderInfo* info, unsigned char* buffer, unsigned long capacity,
              unsigned long* decoded, uint64_t limit) {
    if (archive == nullptr || info == nullptr) return 0;
    auto* file = static_cast<std::FILE*>(archive);
    lha::Member member;
    if (!lha::find_member(file, member, limit)) return 0;
    *info = member.info;
    // Decoding is optional and its outcome does not change the return value: a member whose data
    // fails the check still gives 1, with 0 in decoded. Without a buffer, decoded is left
    // untouched.
    if (buffer != nullptr) {
        const std::size_t count = lha::extract_to_memory(file, member, buffer, capacity);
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
        const platform::RegularFile archive = platform::open_regular_file(path.c_str());
        lha::Member member;
        return archive && lha::find_member(archive.get(), member, lha::FIRST_MEMBER_SEARCH_LIMIT)
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

LZH_API int FindFirstFileFromArchive(void* archive, LzhHeaderInfo* info, unsigned char* buffer,
                                     unsigned long capacity, unsigned long* decoded) noexcept {
    try {
        // Going back to offset 0 makes each call start a new search, wherever earlier calls left
        // the file.
        if (archive == nullptr || fseeko(static_cast<std::FILE*>(archive), 0, SEEK_SET) != 0)
            return 0;
        return find_next(archive, info, buffer, capacity, decoded, lha::FIRST_MEMBER_SEARCH_LIMIT);
    } catch (...) {
        return 0;
    }
}

LZH_API int FindNextFileFromArchive(void* archive, LzhHeaderInfo* info, unsigned char* buffer,
                                    unsigned long capacity, unsigned long* decoded) noexcept {
    try {
        return find_next(archive, info, buffer, capacity, decoded, lha::NO_SEARCH_LIMIT);
    } catch (...) {
        return 0;
    }
}

// headerOffset must be the exact start of a header, since nothing is searched for here, and
// memberName must equal the name parsed there. Of the extraction results only damaged returns 0.
LZH_API int Extract(void* archive, unsigned long headerOffset, const char16_t* memberName,
                    const char16_t* destinationFolder) noexcept {
    if (archive == nullptr || memberName == nullptr || destinationFolder == nullptr) return 0;
    try {
        auto* file = static_cast<std::FILE*>(archive);
        // Header offsets are kept in 32 bits, so a larger value cannot name a member and is
        // refused before the cast.
        if (headerOffset > UINT32_MAX ||
            fseeko(file, static_cast<off_t>(headerOffset), SEEK_SET) != 0)
            return 0;
        lha::Member member;
        if (lha::parse_member_header(file, member) != lha::HeaderStatus::valid) return 0;
        if (std::u16string_view(member.info.fileName) != std::u16string_view(memberName)) return 0;
        const lha::ExtractStatus status = lha::extract_to_folder(file, member, destinationFolder,
                                                                 lha::FolderCreation::last_level);
        return status == lha::ExtractStatus::damaged ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
