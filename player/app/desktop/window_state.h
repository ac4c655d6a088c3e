// The main window as the user left it: size and position from the settings,
// or on a first start a size that fits the screen it opens on.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;
struct PlayerSettings;

// The designed size, made smaller where the available screen area is
// smaller (it keeps a margin for the window frame).
QSize FirstWindowSize(QSize designed, QRect available);

// The saved geometry, or the first size centred on the window's screen.
void RestoreWindowState(QWidget& window, QSize designed, const PlayerSettings& settings);
void KeepWindowState(const QWidget& window, PlayerSettings& settings);
