#include "app/playlist/archive_members.h"

#include "app/playlist/midi_signature.h"
#include "settings/utf16.h"

#include "korvsynth.h"
#include "lzh_archive.h"
#include "platform/regular_file.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>

namespace archive {
namespace {

// The start of each member that is decoded to tell MIDI songs from the rest.
constexpr unsigned long PROBE_BYTES = 2048;
constexpr std::size_t TITLE_UNITS = 256;

using ArchiveFile = platform::RegularFile;

// Only a regular file: a FIFO or a device named *.lzh would block or never end.
ArchiveFile open(const QString& path) {
    return platform::open_regular_file(QFile::encodeName(path).constData());
}

QString text(const char16_t* units, std::size_t capacity) {
    return QString::fromUtf16(units,
                              static_cast<qsizetype>(platform::utf16_length(units, capacity)));
}

QString nameOf(const _tagLzhHeaderInfo& header) {
    return text(header.fileName, std::size(header.fileName));
}

bool seekTo(FILE* file, uint32_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// The header of the member that starts exactly at `offset` and is named
// `name`, unless the member is larger than MAX_EXTRACTED_BYTES.
std::optional<_tagLzhHeaderInfo> boundedMemberAt(FILE* file, uint32_t offset, const QString& name) {
    _tagLzhHeaderInfo header{};
    if (!seekTo(file, offset) || !FindNextFileFromArchive(file, &header, nullptr, 0, nullptr) ||
        header.headerOffset != offset || header.unpackedSize > MAX_EXTRACTED_BYTES ||
        nameOf(header) != name)
        return std::nullopt;
    return header;
}

// A member found by the reader, with the first bytes of its data.
struct Probe {
    _tagLzhHeaderInfo header{};
    std::array<unsigned char, PROBE_BYTES> bytes{};
    unsigned long count = 0;

    bool isMidi() const { return HasMidiStart(bytes.data(), count); }

    MidiMember member() const {
        char16_t title[TITLE_UNITS];
        korv_get_mid_info_from_buff(bytes.data(), static_cast<int32_t>(count), title, nullptr);
        return {nameOf(header), header.headerOffset, text(title, TITLE_UNITS)};
    }
};

bool findFirst(FILE* file, Probe& probe) {
    probe.count = 0;
    return FindFirstFileFromArchive(file, &probe.header, probe.bytes.data(), PROBE_BYTES,
                                    &probe.count) != 0;
}

bool findNext(FILE* file, Probe& probe) {
    probe.count = 0;
    return FindNextFileFromArchive(file, &probe.header, probe.bytes.data(), PROBE_BYTES,
                                   &probe.count) != 0;
}

// Positions the file at the header that follows the member just found. The
// sum is taken in 64 bits, so it always lies beyond the member's own header
// and the listing cannot come back to it.
bool seekPastMember(FILE* file, const _tagLzhHeaderInfo& header) {
    const uint64_t next = uint64_t{header.headerOffset} + header.headerSize + header.packedSize;
    return fseeko(file, static_cast<off_t>(next), SEEK_SET) == 0;
}

} // namespace

bool IsArchive(const QString& path) {
    return CheckArchive(utf16(path)) != 0;
}

std::vector<MidiMember> ListMidiMembers(const QString& archivePath) {
    std::vector<MidiMember> members;
    if (!IsArchive(archivePath)) return members;
    const ArchiveFile file = open(archivePath);
    if (!file) return members;
    auto probe = std::make_unique<Probe>();
    for (bool found = findFirst(file.get(), *probe); found; found = findNext(file.get(), *probe)) {
        if (probe->isMidi()) members.push_back(probe->member());
        if (!seekPastMember(file.get(), probe->header)) break;
    }
    return members;
}

std::optional<MidiMember> FindMidiMember(const QString& archivePath, uint32_t offset,
                                         const QString& name) {
    if (!IsArchive(archivePath)) return std::nullopt;
    const ArchiveFile file = open(archivePath);
    if (!file || !seekTo(file.get(), offset)) return std::nullopt;
    auto probe = std::make_unique<Probe>();
    if (!findNext(file.get(), *probe) || !probe->isMidi()) return std::nullopt;
    MidiMember member = probe->member();
    if (member.name != name) return std::nullopt;
    return member;
}

std::optional<QByteArray> ReadMember(const QString& archivePath, uint32_t offset,
                                     const QString& name) {
    const ArchiveFile file = open(archivePath);
    if (!file) return std::nullopt;
    std::optional<_tagLzhHeaderInfo> header = boundedMemberAt(file.get(), offset, name);
    if (!header || header->unpackedSize == 0 || !seekTo(file.get(), offset)) return std::nullopt;
    // Room for all of it: the reader then checks the length and the CRC.
    QByteArray bytes(static_cast<qsizetype>(header->unpackedSize), Qt::Uninitialized);
    unsigned long decoded = 0;
    if (!FindNextFileFromArchive(file.get(), &*header,
                                 reinterpret_cast<unsigned char*>(bytes.data()),
                                 header->unpackedSize, &decoded) ||
        decoded != header->unpackedSize)
        return std::nullopt;
    return bytes;
}

bool Extract(const QString& archivePath, uint32_t offset, const QString& name,
             const QString& folder) {
    const ArchiveFile file = open(archivePath);
    return file && boundedMemberAt(file.get(), offset, name) &&
           ::Extract(file.get(), offset, utf16(name), utf16(folder)) != 0;
}

bool ExtractInBackground(const QString& archivePath, uint32_t offset, const QString& name,
                         const QString& folder) {
    std::future<bool> done =
        std::async(std::launch::async, [&] { return Extract(archivePath, offset, name, folder); });
    constexpr auto PAINT_INTERVAL = std::chrono::milliseconds(30);
    do {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    } while (done.wait_for(PAINT_INTERVAL) != std::future_status::ready);
    return done.get();
}

} // namespace archive
