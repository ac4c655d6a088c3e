// The MIDI songs inside LHA archives, through the archive reader.
#pragma once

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

// Extracts a member into `folder` as folder/name; failures are silent.
void Extract(const QString& archivePath, uint32_t offset, const QString& name,
             const QString& folder);

} // namespace archive
