// The main window's bars: the menu bar with the File, List and Play menus,
// the bar of the five list buttons under it and the transport toolbar at the
// bottom, all made of the shared command actions.
#pragma once

class CommandStates;
class QMainWindow;
class QToolBar;

// Gives the transport toolbar, for the window to add its volume control.
QToolBar& CreateBars(QMainWindow& window, const CommandStates& commands);
