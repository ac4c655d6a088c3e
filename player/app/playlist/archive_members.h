// The MIDI songs inside LHA archives, through the archive reader.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace archive {

struct MidiMember {
    QString name;              // as the reader reports it
    uint32_t headerOffset = 0; // where its header starts in the archive
    QString title;             // from the song's first bytes; may be blank
};

// True when the reader finds a member header in the file.
bool IsArchive(const QString& path);

// Every MIDI member of an archive, in archive order. Each member is decoded
// only as far as its first 2048 bytes, enough for its signature and title;
// the listing jumps from header to header by the sizes in each header.
std::vector<MidiMember> ListMidiMembers(const QString& archivePath);

// The MIDI member whose header is found at (or scanning on from) `offset`,
// if it still has the name `name` (compared exactly).
std::optional<MidiMember> FindMidiMember(const QString& archivePath, uint32_t offset,
                                         const QString& name);

// Larger members are not extracted: a MIDI file of 64 MiB is already far
// beyond any real song, and more would fill a temporary folder that is
// often memory.
constexpr uint32_t MAX_EXTRACTED_BYTES = uint32_t{64} << 20;

// Extracts a member into `folder` as folder/name, unless it is larger than
// MAX_EXTRACTED_BYTES. False when it was refused (too large, damaged, not
// found); a file that could not be written is not told.
bool Extract(const QString& archivePath, uint32_t offset, const QString& name,
             const QString& folder);

// The whole content of the member at `offset` named `name`, decoded into
// memory, unless it is larger than MAX_EXTRACTED_BYTES (refused before
// anything is allocated), damaged (its length or CRC differ from its
// header's), empty or not found. Writes nothing; any thread.
std::optional<QByteArray> ReadMember(const QString& archivePath, uint32_t offset,
                                     const QString& name);

// As Extract, on a thread of its own: the calling (user-interface) thread
// keeps painting meanwhile, but handles no input and no other event, so
// nothing changes under the caller.
bool ExtractInBackground(const QString& archivePath, uint32_t offset, const QString& name,
                         const QString& folder);

} // namespace archive
