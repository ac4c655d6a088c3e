/* TEMPORARY: the archive reader's interface, declared until the archive
 * reader lands on main. */
#ifndef TEMP_LZH_ARCHIVE_H
#define TEMP_LZH_ARCHIVE_H

#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The name and the method are fixed arrays inside the struct, so a plain copy takes the whole
   entry along and there is nothing to free. `headerOffset` has 32 bits and Extract takes an
   unsigned long, which holds any such value. */
typedef struct _tagLzhHeaderInfo {
    uint8_t level;
    char16_t fileName[260];
    char method[6];
    uint32_t packedSize;
    uint32_t unpackedSize;
    uint16_t attribute;
    int64_t lastWriteTime;
    uint32_t headerSize;
    uint32_t headerOffset;
} _tagLzhHeaderInfo;

int CheckArchive(const char16_t* path);
/* Takes the same arguments as FindNextFileFromArchive. */
int FindFirstFileFromArchive(void* archive, _tagLzhHeaderInfo* info, unsigned char* buffer,
                             unsigned long capacity, unsigned long* count);
int FindNextFileFromArchive(void* archive, _tagLzhHeaderInfo* info, unsigned char* buffer,
                            unsigned long capacity, unsigned long* count);
int Extract(void* archive, unsigned long headerOffset, const char16_t* name, const char16_t* folder);

#ifdef __cplusplus
}
#endif

#endif
