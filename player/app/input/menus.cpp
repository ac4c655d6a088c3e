/*
 * Lays out the menus and toolbars as lists of command ids, with the actions themselves taken from
 * CommandStates. Since a menu and a toolbar add the same QAction, enabling, ticking or renaming it
 * there changes both places at once.
 */
#include "app/input/menus.h"

#include "app/input/command_states.h"
#include "app/input/commands.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include <initializer_list>

namespace {

// Marks a gap in the id lists; it can be 0 because no CommandId has that value.
constexpr int SEPARATOR = 0;

// Serves menus and toolbars alike, as both are widgets that hold actions. Each id needs an action
// in `commands`, which gives null for an unknown one.
void addItems(QWidget& bar, const CommandStates& commands, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id == SEPARATOR) {
            // Every gap gets its own action, owned by the bar it stands in.
            auto* separator = new QAction(&bar);
            separator->setSeparator(true);
            bar.addAction(separator);
        } else {
            QAction* action = commands.action(id);
            // Has to come before the naming below: a toolbar has a button for an action only once
            // the action was added.
            bar.addAction(action);
            // A button is named by what it does, not by its short menu text.
            if (auto* toolBar = qobject_cast<QToolBar*>(&bar))
                toolBar->widgetForAction(action)->setAccessibleName(action->toolTip());
        }
    }
}

void addMenu(QMenuBar& bar, const char* title, const CommandStates& commands,
             std::initializer_list<int> ids) {
    addItems(*bar.addMenu(QString::fromLatin1(title)), commands, ids);
}

QToolBar* addBar(QMainWindow& window, Qt::ToolBarArea area, const char* name) {
    auto* bar = new QToolBar(QString::fromLatin1(name), &window);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window.addToolBar(area, bar);
    return bar;
}

} // namespace

// The bars belong to `window`, so the returned reference is valid as long as the window keeps its
// toolbar.
QToolBar& CreateBars(QMainWindow& window, const CommandStates& commands) {
    QMenuBar& menus = *window.menuBar();
    addMenu(menus, "File", commands,
            {ID_OPEN_FILES, SEPARATOR, ID_INFORMATION, SEPARATOR, ID_OPTIONS, SEPARATOR, ID_ABOUT,
             SEPARATOR, ID_EXIT});
    addMenu(menus, "List", commands,
            {ID_OPEN_PLAYLIST, ID_SAVE_PLAYLIST, SEPARATOR, ID_DIRECTORY_SELECT, SEPARATOR,
             ID_FILE_DELETE, ID_FILE_UP, ID_FILE_DOWN, ID_CLEAR_ALL, SEPARATOR, ID_FILTER});
    addMenu(menus, "Play", commands,
            {ID_REPEAT_NONE, ID_REPEAT_ALL, ID_REPEAT_ONE, ID_SHUFFLE, SEPARATOR, ID_LYRICS,
             SEPARATOR, ID_KEY_CTRL, SEPARATOR, ID_PLAY_PAUSE, ID_STOP, SEPARATOR, ID_REWIND,
             ID_FAST_FORWARD, SEPARATOR, ID_PREVIOUS, ID_NEXT});

    addItems(*addBar(window, Qt::TopToolBarArea, "List buttons"), commands,
             {ID_OPEN_FILES, ID_FILE_DELETE, ID_FILE_UP, ID_FILE_DOWN, ID_INFORMATION});
    QToolBar& transport = *addBar(window, Qt::BottomToolBarArea, "Transport");
    // The last separator sets off what the caller adds after the repeat button.
    addItems(transport, commands,
             {ID_DIRECTORY_SELECT, SEPARATOR, ID_PLAY_PAUSE, ID_STOP, SEPARATOR, ID_PREVIOUS,
              ID_REWIND, ID_FAST_FORWARD, ID_NEXT, SEPARATOR, ID_REPEAT_CYCLE, SEPARATOR});
    // The bars are part of the player, not optional panels to hide.
    window.setContextMenuPolicy(Qt::PreventContextMenu);
    return transport;
}
