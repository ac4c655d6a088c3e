/*
 * quaverly-lha: reads LHA (.lzh) archives: finds their members, describes
 * them and extracts them to files or into memory.
 *
 * The archive handle (void*) of these functions is a FILE* that the caller
 * opened for binary reading ("rb") and closes itself; the functions move its
 * position. Texts and paths are UTF-16 (char16_t), zero-terminated.
 *
 * The functions keep no state between calls: different archive handles may
 * be used on different threads, one handle by one thread at a time.
 * Results: 1 for success, 0 for failure; no reason is given.
 */
#ifndef LZH_ARCHIVE_H
#define LZH_ARCHIVE_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(LZH_ARCHIVE_BUILDING)
#define LZH_API __attribute__((visibility("default")))
#else
#define LZH_API
#endif

/* No exception ever leaves the reader through its exports. */
#ifdef __cplusplus
#define LZH_NOEXCEPT noexcept
#else
#define LZH_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One archive member, as its header describes it. */
typedef struct _tagLzhHeaderInfo {
    uint8_t level;          /* header level: 0, 1 or 2 */
    char16_t fileName[260]; /* folder and name, '\' between the parts (a '/' the archiver
                               stored stays), zero-terminated */
    char method[6];         /* method as stored, e.g. "-lh5-", zero-terminated */
    uint32_t packedSize;    /* bytes of packed data after the header */
    uint32_t unpackedSize;  /* bytes of the member once decoded */
    uint16_t attribute;     /* MS-DOS attribute bits (0x01 read-only) */
    uint64_t lastWriteTime; /* 100-ns intervals since 1601-01-01 UTC; 0 when unknown */
    uint32_t headerSize;    /* bytes from the header's first byte to the packed data */
    uint32_t headerOffset;  /* position of the header's first byte in the archive */
} LzhHeaderInfo;

/* 1 if `archivePath` names a regular file that holds a valid member header
 * within its first MiB, else 0. */
LZH_API int CheckArchive(const char16_t* archivePath) LZH_NOEXCEPT;

/* Finds the first member of the archive (scanning from its start, past any
 * leading bytes such as a self-extracting program, within its first MiB)
 * and fills `info`. With a `buffer`, also decodes the member's first bytes
 * into it, at most `capacity`, and stores how many through `decoded`: 0 for
 * a damaged member (its decoding fails, or all of it fits and its length
 * or CRC differ from the header's). Without a buffer the
 * file is left at the member's packed data. 1 if a member was found. */
LZH_API int FindFirstFileFromArchive(void* archive, LzhHeaderInfo* info, unsigned char* buffer,
                                     unsigned long capacity, unsigned long* decoded) LZH_NOEXCEPT;

/* As FindFirstFileFromArchive, scanning from the file's current position.
 * Position the file at headerOffset + headerSize + packedSize of the member
 * just found first; else the scan walks through its packed data. */
LZH_API int FindNextFileFromArchive(void* archive, LzhHeaderInfo* info, unsigned char* buffer,
                                    unsigned long capacity, unsigned long* decoded) LZH_NOEXCEPT;

/* If a valid header named exactly `memberName` stands at `headerOffset`,
 * extracts that member into `destinationFolder` and returns 1, whether or
 * not the file could be written (check that it exists); else 0. A member
 * whose decoded length or CRC differ from its header's is damaged: no file
 * is left and the result is 0. Names that
 * are absolute or have a ".." part, and output paths of 260 characters or
 * more, are not written; of the member's folders only the last is created;
 * the output file never follows a symbolic link. */
LZH_API int Extract(void* archive, unsigned long headerOffset, const char16_t* memberName,
                    const char16_t* destinationFolder) LZH_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstddef>
static_assert(offsetof(LzhHeaderInfo, fileName) == 2, "LzhHeaderInfo layout");
static_assert(offsetof(LzhHeaderInfo, method) == 522, "LzhHeaderInfo layout");
static_assert(offsetof(LzhHeaderInfo, packedSize) == 528, "LzhHeaderInfo layout");
static_assert(offsetof(LzhHeaderInfo, attribute) == 536, "LzhHeaderInfo layout");
static_assert(offsetof(LzhHeaderInfo, lastWriteTime) == 544, "LzhHeaderInfo layout");
static_assert(offsetof(LzhHeaderInfo, headerOffset) == 556, "LzhHeaderInfo layout");
static_assert(sizeof(LzhHeaderInfo) == 560, "LzhHeaderInfo layout");
#endif

#endif /* LZH_ARCHIVE_H */
