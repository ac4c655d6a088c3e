/*
 * Places the window from its saved geometry, or else centres it at a size that fits the screen,
 * and stores the geometry in the settings for later.
 */
#include "app/desktop/window_state.h"

#include "settings/player_settings.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

// Room for the frame and title bar the window manager adds.
constexpr int FRAME_MARGIN = 48;

} // namespace

QSize FirstWindowSize(QSize designed, QRect available) {
    // With 1366x768 available the room is 1318x720, so a designed 800x900 becomes 800x720. The
    // lower bound of 1x1 covers an area smaller than the margin, where the room goes negative.
    const QSize room = available.size() - QSize(FRAME_MARGIN, FRAME_MARGIN);
    return designed.boundedTo(room).expandedTo(QSize(1, 1));
}

void RestoreWindowState(QWidget& window, QSize designed, const PlayerSettings& settings) {
    // Saved data that Qt cannot restore is treated like none at all.
    if (!settings.WindowGeometry.isEmpty() && window.restoreGeometry(settings.WindowGeometry))
        return;
    const QRect available = window.screen()->availableGeometry();
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                           FirstWindowSize(designed, available), available));
}

void KeepWindowState(const QWidget& window, PlayerSettings& settings) {
    settings.WindowGeometry = window.saveGeometry();
}
