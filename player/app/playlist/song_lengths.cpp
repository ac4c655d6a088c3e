#include "app/playlist/song_lengths.h"

#include "app/display/clock_text.h"
#include "app/playlist/archive_members.h"
#include "settings/utf16.h"

#include "korvsynth.h"

#include <QMetaObject>

namespace {

// Runs on the lengths' thread.
int32_t readLength(const PlaylistEntry& entry) {
    if (entry.kind == EntryFile) return korv_get_song_length(utf16(entry.path));
    const std::optional<QByteArray> song =
        archive::ReadMember(entry.path, entry.headerOffset, entry.memberName);
    return song ? korv_get_song_length_from_buff(song->constData(),
                                                 static_cast<int32_t>(song->size()))
                : -1;
}

} // namespace

QString LengthKey(const PlaylistEntry& entry) {
    if (entry.kind == EntryFile) return entry.path;
    return entry.path + QChar(u'\0') + QString::number(entry.headerOffset) + QChar(u'\0') +
           entry.memberName;
}

SongLengths::SongLengths() {
    // One reader: the songs are small, and the disk is better read in turn.
    pool_.setMaxThreadCount(1);
}

SongLengths::~SongLengths() {
    // The songs not yet begun are not read; the one being read finishes.
    pool_.clear();
    pool_.waitForDone();
}

void SongLengths::Request(const PlaylistEntry& entry) {
    const QString key = LengthKey(entry);
    if (lengths_.contains(key)) return;
    lengths_.insert(key, UNKNOWN);
    pool_.start([this, entry, key] {
        const int32_t milliseconds = readLength(entry);
        // Queued: the answer is stored and told on the object's own thread.
        QMetaObject::invokeMethod(
            this,
            [this, key, milliseconds] {
                lengths_.insert(key, milliseconds);
                emit known(key, milliseconds);
            },
            Qt::QueuedConnection);
    });
}

int32_t SongLengths::lengthOf(const PlaylistEntry& entry) const {
    return lengths_.value(LengthKey(entry), UNKNOWN);
}

QString LengthText(int32_t milliseconds) {
    return milliseconds >= 0 ? ClockTime(static_cast<uint32_t>(milliseconds / 1000)) : QString();
}
