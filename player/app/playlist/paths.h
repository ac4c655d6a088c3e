// Where the player keeps its files on this system.
#pragma once

#include <QString>

namespace paths {

// The player's private temporary folder, into which archive members are
// extracted: $XDG_RUNTIME_DIR/quaverly, else $TMPDIR/quaverly-UID. Created
// with mode 0700 when missing; an existing one is used only if it is a real
// folder owned by this user (its mode is then narrowed to 0700). Empty when
// no such folder can be had.
QString privateFolder();

// Deletes the file `relative` (parts separated by '/') below `folder`,
// then each of its folders below `folder` that is left empty. Works from a
// descriptor of `folder` and never follows a link below it: a part that is
// a link, "..", or missing ends the walk and deletes nothing there.
void RemoveBelow(const QString& folder, const QString& relative);

// Folder of the single-instance lock and socket: $XDG_RUNTIME_DIR (private
// to the user by definition), else the private folder.
QString instanceFolder();

// $XDG_DATA_HOME/quaverly/default.m3u.
QString defaultPlaylist();

} // namespace paths
