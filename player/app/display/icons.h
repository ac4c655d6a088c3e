// The player's pictures: the desktop icon theme's where it has a fitting one,
// drawn ones otherwise (vector drawings, sharp at any size and scale).
#pragma once

#include <QIcon>

enum class Picture {
    // the five list buttons, in their order
    AddFiles,
    Delete,
    MoveUp,
    MoveDown,
    Information,
    // the transport toolbar's pictures, in their order
    AddFolder,
    Play,
    Pause,
    Stop,
    Previous,
    Rewind,
    FastForward,
    Next,
    RepeatNone,
    RepeatAll,
    RepeatOne,
    // the desktop's additions: volume, muted volume, shuffle
    Volume,
    Muted,
    Shuffle,
    // playlist lines: an entry and the current entry
    Entry,
    CurrentEntry,
    Program,
};

// The same icon object at every call, so it can be compared by cacheKey().
const QIcon& icon(Picture picture);
