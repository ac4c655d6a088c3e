// Every command of the menus and bars as one QAction (a menu item and its
// button share it), and the enabled, checked, text and picture states that
// follow the player's state.
#pragma once

#include <QAction>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>

class CommandStates {
public:
    // Creates the actions as children of `owner`; triggering one calls
    // `dispatch` with its command id.
    CommandStates(QObject* owner, const std::function<void(int)>& dispatch);

    QAction* action(int id) const;

    void ShowPlaying();
    void ShowPaused();
    // The stopped states, or the nothing-to-play states for an empty list.
    void ShowStopped(int entryCount);
    void ShowNothingToPlay();
    void UpdateListCommands(int entryCount, int selectedCount);
    void ShowRepeat(int32_t repeat);
    void ShowKeyCtrl(int32_t keyCtrl);
    void ShowShuffle(int32_t shuffle);
    void ShowLyrics(int32_t showLyrics);

private:
    void enable(std::initializer_list<int> ids, bool enabled);
    void showPlayPause(bool pausePicture, const QString& text);

    std::map<int, QAction*> actions_;
};
