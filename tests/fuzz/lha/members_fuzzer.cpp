// An archive: the member scan and header parse through the exports, each
// member's first bytes decoded as the playlist reads them, and Extract's
// header check at each offset.
#include "lzh_archive.h"

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* archive = fmemopen(const_cast<uint8_t*>(data), size + 1, "rb");
    if (archive == nullptr) return 0;
    LzhHeaderInfo info{};
    unsigned char buffer[2048];
    unsigned long decoded = 0;
    int found = FindFirstFileFromArchive(archive, &info, buffer, sizeof buffer, &decoded);
    for (int members = 0; found && members < 64; ++members) {
        if (decoded > sizeof buffer || info.headerSize == 0) __builtin_trap();
        // A name that differs (the empty name) never extracts anything.
        if (Extract(archive, info.headerOffset, u"", u"/nonexistent")) __builtin_trap();
        fseeko(archive, static_cast<off_t>(info.headerOffset) + info.headerSize + info.packedSize,
               SEEK_SET);
        found = FindNextFileFromArchive(archive, &info, buffer, sizeof buffer, &decoded);
    }
    std::fclose(archive);
    return 0;
}
