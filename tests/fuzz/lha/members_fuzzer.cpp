// An archive: the member scan and header parse through the exports, each
// member's first bytes decoded as the playlist reads them, and Extract's
// header parse at each member's offset.
#include "lzh_archive.h"
#include "memory_file.h"

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::MemoryFile file(data, size);
    std::FILE* archive = file.get();
    if (archive == nullptr) return 0;
    LzhHeaderInfo info{};
    unsigned char buffer[2048];
    unsigned long decoded = 0;
    int found = FindFirstFileFromArchive(archive, &info, buffer, sizeof buffer, &decoded);
    for (int members = 0; found && members < 64; ++members) {
        if (decoded > sizeof buffer || info.headerSize == 0) __builtin_trap();
        // Extract finds the member the scan found; nothing can be created
        // under /proc, so nothing is written.
        if (!Extract(archive, info.headerOffset, info.fileName, u"/proc/nonexistent"))
            __builtin_trap();
        fseeko(archive, static_cast<off_t>(info.headerOffset) + info.headerSize + info.packedSize,
               SEEK_SET);
        found = FindNextFileFromArchive(archive, &info, buffer, sizeof buffer, &decoded);
    }
    return 0;
}
