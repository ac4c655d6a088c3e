#include "app/playlist/song_lengths.h"

#include "app/display/clock_text.h"
#include "settings/utf16.h"

#include "korvsynth.h"

#include <QMetaObject>

SongLengths::SongLengths() {
    // One reader: the songs are small, and the disk is better read in turn.
    pool_.setMaxThreadCount(1);
}

SongLengths::~SongLengths() {
    // The files not yet begun are not read; the one being read finishes.
    pool_.clear();
    pool_.waitForDone();
}

void SongLengths::Request(const QString& path) {
    if (lengths_.contains(path)) return;
    lengths_.insert(path, UNKNOWN);
    pool_.start([this, path] {
        const int32_t milliseconds = korv_get_song_length(utf16(path));
        // Queued: the answer is stored and told on the object's own thread.
        QMetaObject::invokeMethod(
            this,
            [this, path, milliseconds] {
                lengths_.insert(path, milliseconds);
                emit known(path, milliseconds);
            },
            Qt::QueuedConnection);
    });
}

int32_t SongLengths::lengthOf(const QString& path) const {
    return lengths_.value(path, UNKNOWN);
}

QString LengthText(int32_t milliseconds) {
    return milliseconds >= 0 ? ClockTime(static_cast<uint32_t>(milliseconds / 1000)) : QString();
}
