// One song of the playlist: a MIDI file, or a MIDI member of an LHA archive.
#pragma once

#include <QString>

#include <cstdint>

enum EntryKind : int32_t { EntryFile = 0, EntryArchiveMember = 1 };

struct PlaylistEntry {
    EntryKind kind = EntryFile;
    bool isCurrent = false;
    QString path;              // the file, or the archive that holds the member
    QString memberName;        // members only: the name the archive reader reports
    uint32_t headerOffset = 0; // members only: where the member's header starts

    bool operator==(const PlaylistEntry&) const = default;
};
