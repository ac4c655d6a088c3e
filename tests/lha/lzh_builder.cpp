/*
 * Turns an LzhMember description into archive bytes and reads archives back through the functions
 * under test. lzh_member first chains the extended headers, then lays out the fixed fields, wraps
 * them in the header of the wanted level, and fills in sizes and checksums last because they
 * depend on the finished bytes. Values set explicitly in the description go out unchecked, which
 * is how tests get headers that lie. The reading helpers share one FILE and its position, so each
 * of them seeks before it decodes or parses.
 */
#include "lzh_builder.h"

#include "lha/crc16.h"
#include "lha/decoder.h"
#include "platform/text.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace test {
namespace {

// Multi-byte fields are stored low byte first, whatever the byte order of the machine.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Extended headers, each followed by the size of the next (0 after the last).
std::string extended_chain(const std::vector<std::string>& headers) {
    std::string out;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        out += headers[i];
        // A size counts the header and its own 2-byte size field. For headers of 5 and 11 bytes,
        // 13 follows the first and 0 the second; the first one's size, 7, belongs in the base
        // header.
        put16(out, i + 1 < headers.size() ? static_cast<uint32_t>(headers[i + 1].size() + 2) : 0);
    }
    return out;
}

} // namespace

uint16_t crc_of(const std::string& bytes) {
    return lha::crc16_update(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string lzh_member(const LzhMember& m) {
    std::vector<std::string> extended;
    // Type 0 and two zero bytes as room for the CRC. It must stay first in the chain, as the code
    // that fills it in expects it there. Level 0 members must have no extended headers: that
    // layout has no field to announce them.
    if (m.headerCrc != LzhMember::HeaderCrc::none) extended.push_back(std::string("\0\0\0", 3));
    if (m.level == 2 && !m.name.empty()) extended.push_back('\x01' + m.name);
    extended.insert(extended.end(), m.extended.begin(), m.extended.end());
    const std::string chain = extended_chain(extended);
    const uint32_t first_size =
        extended.empty() ? 0 : static_cast<uint32_t>(extended[0].size() + 2);

    std::string fixed = m.method;
    // A level 1 size field counts the extended headers together with the data; levels 0 and 2
    // count the data alone.
    put32(fixed, static_cast<uint32_t>(m.packed.size() + (m.level == 1 ? chain.size() : 0)));
    put32(fixed, m.unpacked.value_or(static_cast<uint32_t>(m.packed.size())));
    put32(fixed, m.stamp);
    fixed += static_cast<char>(m.attribute);
    fixed += static_cast<char>(m.level);

    std::string data_crc;
    put16(data_crc, m.dataCrc.value_or(crc_of(m.packed)));
    std::string header;
    if (m.level == 2) {
        header = std::string(2, '\0') + fixed + data_crc + 'U'; // data CRC, system
        put16(header, first_size);
        header += chain;
        // The first two bytes are the size of the whole header, these two included, and can be set
        // only once the chain is in place.
        header[0] = static_cast<char>(header.size() & 0xFF);
        header[1] = static_cast<char>(header.size() >> 8);
    } else {
        std::string base = fixed;
        base += static_cast<char>(m.name.size());
        base += m.name + data_crc;
        if (m.level == 1) {
            base += 'U';
            put16(base, first_size);
        }
        // The checksum covers the base header only, not the chain, and is cut to its low 8 bits.
        // Size and name length are single bytes too, so the base must stay within 255 bytes.
        unsigned sum = 0;
        for (const char c : base)
            sum += static_cast<unsigned char>(c);
        header =
            std::string(1, static_cast<char>(base.size())) + static_cast<char>(sum) + base + chain;
    }
    if (m.headerCrc != LzhMember::HeaderCrc::none) {
        // The CRC extended header is the first one, right after the base.
        const std::size_t at = header.size() - chain.size() + 1;
        // Computed while the CRC's own two bytes are still zero, over the header without the
        // packed data. Flipping bits with a nonzero mask gives a value that is sure to differ from
        // the right one.
        uint16_t crc = crc_of(header);
        if (m.headerCrc == LzhMember::HeaderCrc::wrong) crc ^= 0x5A5A;
        header[at] = static_cast<char>(crc & 0xFF);
        header[at + 1] = static_cast<char>(crc >> 8);
    }
    return header + m.packed;
}

ArchiveFile::ArchiveFile(const std::filesystem::path& path)
    : file_(std::fopen(path.c_str(), "rb")) {
    // When a constructor throws, the destructor doesn't run, so fclose never gets a null pointer.
    if (file_ == nullptr) throw std::runtime_error("cannot open " + path.string());
}

ArchiveFile::~ArchiveFile() {
    std::fclose(file_);
}

std::vector<LzhHeaderInfo> list_members(std::FILE* archive) {
    std::vector<LzhHeaderInfo> members;
    LzhHeaderInfo info{};
    for (int found = FindFirstFileFromArchive(archive, &info, nullptr, 0, nullptr); found;
         found = FindNextFileFromArchive(archive, &info, nullptr, 0, nullptr)) {
        members.push_back(info);
        // Jumps over the packed data, so that bytes in it resembling a header aren't taken for a
        // member.
        fseeko(archive, static_cast<off_t>(info.headerOffset) + info.headerSize + info.packedSize,
               SEEK_SET);
    }
    return members;
}

lha::Member member_at(std::FILE* archive, const LzhHeaderInfo& info) {
    lha::Member member;
    // `info` must come from this same archive, as only its offset is used to find the header.
    fseeko(archive, static_cast<off_t>(info.headerOffset), SEEK_SET);
    lha::parse_member_header(archive, member);
    return member;
}

std::string decode_through_file(std::FILE* archive, const LzhHeaderInfo& member) {
    // Lives until the content has been read back; the descriptor is closed before that. The
    // decoder's result isn't examined here, so a failure shows up as content that differs from
    // what the caller expects.
    const TempDir folder;
    const auto path = folder.path() / "member";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    lha::FileSink sink(fd);
    fseeko(archive, static_cast<off_t>(member.headerOffset) + member.headerSize, SEEK_SET);
    lha::decode_member(member.method, archive, member.packedSize, member.unpackedSize, sink);
    ::close(fd);
    return read_file(path);
}

std::string name_of(const LzhHeaderInfo& member) {
    return platform::utf16_to_utf8(member.fileName);
}

} // namespace test
