// Command identifiers of the menus, bars and keys. They are the numbers the
// player has always used, so the dispatch can be read against its tables.
#pragma once

enum CommandId : int {
    ID_REPEAT_CYCLE = 102, // toolbar repeat button
    ID_PLAY_PAUSE_KEY = 103,
    ID_NEXT_KEY = 104,     // Down, with KeyCtrl
    ID_PREVIOUS_KEY = 105, // Up, with KeyCtrl
    ID_VOLUME_DOWN = 106,  // Left
    ID_VOLUME_UP = 107,    // Right
    ID_EXIT = 40014,
    ID_OPEN_FILES = 40021,
    ID_OPEN_PLAYLIST = 40022,
    ID_FILE_DELETE = 40023,
    ID_CLEAR_ALL = 40024,
    ID_FILE_UP = 40025,
    ID_FILE_DOWN = 40026,
    ID_PLAY_PAUSE = 40027,
    ID_INFORMATION = 40028,
    ID_STOP = 40036,
    ID_PREVIOUS = 40037,
    ID_NEXT = 40038,
    ID_SAVE_PLAYLIST = 40039,
    ID_REPEAT_ALL = 40043,
    ID_REPEAT_ONE = 40044,
    ID_REPEAT_NONE = 40045,
    ID_OPTIONS = 40057,
    ID_ABOUT = 40058,
    ID_DIRECTORY_SELECT = 40072,
    ID_KEY_CTRL = 40073,
    ID_REWIND = 40074,
    ID_FAST_FORWARD = 40075,
    ID_NOTHING = 40088,
    // the desktop player's additions
    ID_SHUFFLE = 40101, // Play menu check item
    ID_FILTER = 40102,  // shows the list's filter field
    ID_LYRICS = 40103,  // Play menu check item: the lyrics pane
};
