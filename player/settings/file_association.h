// The ".mid" association on a freedesktop.org desktop: a desktop entry for
// the player in the user's applications folder, and that entry as the
// default handler of audio/midi in the user's mimeapps.list (what
// `xdg-mime default quaverly.desktop audio/midi` writes). No command is run;
// both files are written here, each to a temporary file renamed over the old.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The desktop entry for the player at `programPath` (absolute); the icon
// beside the installed program when there is one, else the theme's
// "quaverly". None for a path a desktop entry cannot hold.
std::optional<QByteArray> DesktopEntry(const QString& programPath);

// `programPath` as one argument of a desktop entry's Exec key: quoted, with
// the characters the quoting reserves and '%' escaped, then escaped as a
// string value. None for a path with control characters other than newline,
// tab and carriage return, or with text that was not valid UTF-8.
std::optional<QString> ExecArgument(const QString& programPath);

// mimeapps.list `content` with audio/midi=quaverly.desktop as the only
// audio/midi line of [Default Applications], first in the group (the group
// is added at the end when missing); every other line stays as it was.
QByteArray WithMidiDefault(const QByteArray& content);

// Writes both files for the program at `programPath` into $XDG_DATA_HOME
// and $XDG_CONFIG_HOME. Running it again gives the same files. False when a
// file could not be read or written (a mimeapps.list that exists but cannot
// be read is left alone).
bool AssociateMidiFiles(const QString& programPath);
