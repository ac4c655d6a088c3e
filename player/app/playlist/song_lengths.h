// The songs' lengths for the list's second column: each song is read once,
// on a thread of the lengths' own, and kept by its LengthKey.
#pragma once

#include "app/playlist/playlist_entry.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>

// What a song's length is kept by: a file's path, or for a member its
// archive's path, header offset and name, apart by characters no path or
// name holds.
QString LengthKey(const PlaylistEntry& entry);

class SongLengths : public QObject {
    Q_OBJECT

public:
    SongLengths();
    ~SongLengths() override;

    // Starts reading the song's length unless it is known or being read;
    // `known` tells it, on this object's thread. A member is decoded into
    // memory, never written out.
    void Request(const PlaylistEntry& entry);
    // The length in milliseconds: -1 for what is no playable song, -2 while
    // it is not known yet.
    int32_t lengthOf(const PlaylistEntry& entry) const;

    static constexpr int32_t UNKNOWN = -2;

signals:
    void known(const QString& key, int32_t milliseconds);

private:
    QHash<QString, int32_t> lengths_; // UNKNOWN while being read
    QThreadPool pool_;
};

// The list's text for a length: "m:ss", or nothing for a song without one.
QString LengthText(int32_t milliseconds);
