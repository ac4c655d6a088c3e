// Playlist files: M3U text, UTF-8, one path a line, and a 3-line record
// ("@" and the archive's path, the member's header offset, the member name)
// for each archive member.
#pragma once

#include "app/playlist/playlist_entry.h"

#include <QString>

#include <vector>

// The entries of a playlist file, in order; none when it cannot be opened.
// Relative paths are taken from the playlist's folder and file:// URIs are
// decoded. Texts that are not UTF-8 are decoded as the older Windows players
// wrote them.
std::vector<PlaylistEntry> ReadM3u(const QString& file);

// Writes the entries whole, however long. The file is replaced only once it
// has been written completely. False when it could not be written.
bool WriteM3u(const QString& file, const std::vector<PlaylistEntry>& entries);
