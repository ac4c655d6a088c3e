/*
 * Turns constant tables into one QAction per command and keeps them in a map by id, which the
 * other methods use to change how commands look. The constructor makes the actions first, then
 * groups the repeat modes and adds pictures, tooltips and shortcuts. Triggering an action goes out
 * through the dispatch function; the player's state comes back in through the Show methods and
 * UpdateListCommands. Those methods only set what they are told and remember no state besides the
 * actions themselves.
 */
#include "app/input/command_states.h"

#include "app/display/icons.h"
#include "app/input/commands.h"
#include "settings/player_settings.h"

#include <QActionGroup>

namespace {

struct Command {
    int id;
    const char* text;
    bool checkable = false;
};

// Each id named in the tables below or in an enable() list needs a row here. Without one, the
// constructor's actions_[id] would insert a null pointer and then use it.
constexpr Command COMMANDS[] = {
    {ID_OPEN_FILES, "Open..."},
    {ID_INFORMATION, "Information..."},
    {ID_OPTIONS, "Options..."},
    {ID_ABOUT, "About..."},
    {ID_EXIT, "Exit"},
    {ID_OPEN_PLAYLIST, "Open..."},
    {ID_SAVE_PLAYLIST, "Save..."},
    {ID_DIRECTORY_SELECT, "Directory select..."},
    {ID_FILE_DELETE, "File Delete"},
    {ID_FILE_UP, "File Up"},
    {ID_FILE_DOWN, "File Down"},
    {ID_CLEAR_ALL, "Clear all"},
    {ID_REPEAT_NONE, "Repeat None", true},
    {ID_REPEAT_ALL, "Repeat All", true},
    {ID_REPEAT_ONE, "Repeat One", true},
    {ID_KEY_CTRL, "Play", true},
    {ID_PLAY_PAUSE, "Play/Pause"},
    {ID_STOP, "Stop"},
    {ID_REWIND, "REW"},
    {ID_FAST_FORWARD, "FF"},
    {ID_PREVIOUS, "Prev"},
    {ID_NEXT, "Next"},
    {ID_REPEAT_CYCLE, "Repeat None"}, // the toolbar's repeat button names its mode
    {ID_SHUFFLE, "Shuffle", true},
    {ID_FILTER, "Filter..."},
    {ID_LYRICS, "Lyrics", true},
};

// What each button does, in words (its tooltip and accessible name), and the
// desktop's standard keys beside the design's own.
struct Help {
    // A null `keys` means the command gets no shortcut. A command without a row in HELP keeps the
    // tooltip Qt derives from its text.
    int id;
    const char* toolTip;
    const char* keys = nullptr;
};

constexpr Help HELP[] = {
    {ID_OPEN_FILES, "Add MIDI files or archives to the list", "Ctrl+O"},
    {ID_FILE_DELETE, "Remove the selected entries from the list", "Del"},
    {ID_FILE_UP, "Move the selected entries up"},
    {ID_FILE_DOWN, "Move the selected entries down"},
    {ID_INFORMATION, "Show the information of the selected song"},
    {ID_DIRECTORY_SELECT, "Add the songs of a folder", "Ctrl+Shift+O"},
    {ID_PLAY_PAUSE, "Play or pause", "Space"},
    {ID_STOP, "Stop"},
    {ID_PREVIOUS, "Previous song, or this one from its start"},
    {ID_REWIND, "Rewind 10 seconds"},
    {ID_FAST_FORWARD, "Fast forward 10 seconds"},
    {ID_NEXT, "Next song"},
    {ID_SAVE_PLAYLIST, "Save the list as a playlist", "Ctrl+S"},
    {ID_EXIT, "Quit", "Ctrl+Q"},
    {ID_ABOUT, "About Quaverly", "F1"},
    {ID_FILTER, "Show only the songs whose title or file name holds what you type", "Ctrl+F"},
    {ID_SHUFFLE, "Play the list in a random order"},
    {ID_LYRICS, "Show the words of songs that have them, as they are sung", "Ctrl+L"},
};

struct Look {
    int id;
    Picture picture;
};

constexpr Look PICTURES[] = {
    {ID_OPEN_FILES, Picture::AddFiles},      {ID_FILE_DELETE, Picture::Delete},
    {ID_FILE_UP, Picture::MoveUp},           {ID_FILE_DOWN, Picture::MoveDown},
    {ID_INFORMATION, Picture::Information},  {ID_DIRECTORY_SELECT, Picture::AddFolder},
    {ID_PLAY_PAUSE, Picture::Play},          {ID_STOP, Picture::Stop},
    {ID_PREVIOUS, Picture::Previous},        {ID_REWIND, Picture::Rewind},
    {ID_FAST_FORWARD, Picture::FastForward}, {ID_NEXT, Picture::Next},
    {ID_REPEAT_CYCLE, Picture::RepeatNone},  {ID_SHUFFLE, Picture::Shuffle},
};

// The repeat modes' menu items and the repeat button's picture for each.
struct RepeatLook {
    int32_t mode;
    int id;
    Picture picture;
};

// The first row doubles as the fallback of ShowRepeat, so the "none" mode has to stay in front.
constexpr RepeatLook REPEAT_LOOKS[] = {
    {RepeatNone, ID_REPEAT_NONE, Picture::RepeatNone},
    {RepeatAll, ID_REPEAT_ALL, Picture::RepeatAll},
    {RepeatOne, ID_REPEAT_ONE, Picture::RepeatOne},
};

} // namespace

// The actions belong to `owner` as its children; the map merely points at them and must not be
// used after `owner` is gone.
CommandStates::CommandStates(QObject* owner, const std::function<void(int)>& dispatch) {
    auto* repeatModes = new QActionGroup(owner);
    // Optional exclusivity allows at most one tick but also none, the state ShowRepeat leaves for
    // a mode it does not know.
    repeatModes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const Command& command : COMMANDS) {
        auto* action = new QAction(QString::fromLatin1(command.text), owner);
        action->setCheckable(command.checkable);
        // Each connection holds its own copy of `dispatch` and the id, so the caller's function
        // object need not live on. QAction emits triggered for a user's click or key, not for
        // setChecked, so showing a state does not run the command again.
        QObject::connect(action, &QAction::triggered, owner,
                         [dispatch, id = command.id] { dispatch(id); });
        actions_[command.id] = action;
    }
    // Has to follow the loop above, which creates the actions being grouped.
    for (int id : {ID_REPEAT_NONE, ID_REPEAT_ALL, ID_REPEAT_ONE})
        repeatModes->addAction(actions_[id]);
    for (const Look& look : PICTURES)
        actions_[look.id]->setIcon(icon(look.picture));
    for (const Help& help : HELP) {
        actions_[help.id]->setToolTip(QString::fromLatin1(help.toolTip));
        if (help.keys != nullptr)
            actions_[help.id]->setShortcut(QKeySequence(QString::fromLatin1(help.keys)));
    }
}

// Gives null for an unknown id, unlike the at() lookups of the other methods, which throw
// std::out_of_range.
QAction* CommandStates::action(int id) const {
    const auto found = actions_.find(id);
    return found != actions_.end() ? found->second : nullptr;
}

void CommandStates::enable(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids)
        actions_.at(id)->setEnabled(enabled);
}

// Picture and text name what the next press will do, not the present state: while a song plays
// they show Pause. The action is also enabled, which undoes ShowNothingToPlay.
void CommandStates::showPlayPause(bool pausePicture, const QString& text) {
    QAction* playPause = actions_.at(ID_PLAY_PAUSE);
    playPause->setEnabled(true);
    playPause->setIcon(icon(pausePicture ? Picture::Pause : Picture::Play));
    playPause->setText(text);
}

void CommandStates::ShowPlaying() {
    showPlayPause(true, QStringLiteral("Pause"));
    enable({ID_STOP, ID_REWIND, ID_FAST_FORWARD}, true);
}

// Stop still works on a paused song, while winding is off until ShowPlaying turns it on again.
void CommandStates::ShowPaused() {
    showPlayPause(false, QStringLiteral("Unpause"));
    enable({ID_STOP}, true);
    enable({ID_REWIND, ID_FAST_FORWARD}, false);
}

// With 3 entries Play is offered and Stop, Rewind and Fast forward go grey, while Previous and
// Next stay as UpdateListCommands left them. With 0 entries those two go grey as well.
void CommandStates::ShowStopped(int entryCount) {
    if (entryCount == 0) return ShowNothingToPlay();
    showPlayPause(false, QStringLiteral("Play"));
    enable({ID_STOP, ID_REWIND, ID_FAST_FORWARD}, false);
}

void CommandStates::ShowNothingToPlay() {
    enable({ID_PLAY_PAUSE, ID_STOP, ID_NEXT, ID_PREVIOUS, ID_REWIND, ID_FAST_FORWARD}, false);
}

// Needs a call after each change of the list or its selection. With 5 entries and none selected,
// Previous, Next and Clear all are on, and Delete, Up, Down and Information are off.
void CommandStates::UpdateListCommands(int entryCount, int selectedCount) {
    enable({ID_PREVIOUS, ID_NEXT, ID_CLEAR_ALL}, entryCount > 0);
    enable({ID_FILE_DELETE, ID_FILE_UP, ID_FILE_DOWN, ID_INFORMATION}, selectedCount > 0);
}

// Ticks the menu item of the mode, unticks the others and makes the toolbar button match. For
// RepeatAll the second row is found, so the button reads "Repeat All" with the tooltip "Repeat
// All: click for the next repeat mode". For an unknown mode no item is ticked and the button shows
// the first row.
void CommandStates::ShowRepeat(int32_t repeat) {
    const RepeatLook* shown = &REPEAT_LOOKS[0]; // a mode out of range shows as none
    for (const RepeatLook& look : REPEAT_LOOKS) {
        actions_.at(look.id)->setChecked(repeat == look.mode);
        if (repeat == look.mode) shown = &look;
    }
    QAction* button = actions_.at(ID_REPEAT_CYCLE);
    button->setIcon(icon(shown->picture));
    // The wording is taken from the menu item, so COMMANDS stays its one source.
    button->setText(actions_.at(shown->id)->text());
    button->setToolTip(button->text() + QStringLiteral(": click for the next repeat mode"));
}

void CommandStates::ShowShuffle(int32_t shuffle) {
    actions_.at(ID_SHUFFLE)->setChecked(shuffle != 0);
}

void CommandStates::ShowLyrics(int32_t showLyrics) {
    actions_.at(ID_LYRICS)->setChecked(showLyrics != 0);
}

void CommandStates::ShowKeyCtrl(int32_t keyCtrl) {
    actions_.at(ID_KEY_CTRL)->setChecked(keyCtrl != 0);
}
