// Builds LHA member headers byte by byte, for the cases real archives
// rarely show.
#pragma once

#include "lha/member_header.h"
#include "lzh_archive.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct LzhMember {
    enum class HeaderCrc { none, right, wrong };

    int level = 0;
    std::string method = "-lh0-";
    std::string name;                 // bytes as stored; level 2 stores it in an extended header
    std::string packed;               // the packed data
    std::optional<uint32_t> unpacked; // default: the packed size
    std::optional<uint16_t> dataCrc;  // default: the CRC of the packed data (right when stored)
    uint8_t attribute = 0x20;
    uint32_t stamp = 0;
    // Further extended headers (levels 1 and 2): the type byte, then data.
    std::vector<std::string> extended;
    HeaderCrc headerCrc = HeaderCrc::none; // a header-CRC extended header first
};

uint16_t crc_of(const std::string& bytes);

// The member's header followed by its packed data.
std::string lzh_member(const LzhMember& member);

// An archive file opened for reading, closed at the end of its scope.
class ArchiveFile {
public:
    explicit ArchiveFile(const std::filesystem::path& path);
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// Every member, found with the exported functions and jumping from member
// to member by the sizes in their records.
std::vector<LzhHeaderInfo> list_members(std::FILE* archive);

// A member's decoded content through the file sink (written to a temporary
// file and read back).
std::string decode_through_file(std::FILE* archive, const LzhHeaderInfo& member);

// The member whose record `info` is, read again from its header.
lha::Member member_at(std::FILE* archive, const LzhHeaderInfo& info);

// The reported name in UTF-8.
std::string name_of(const LzhHeaderInfo& member);

} // namespace test
