// Keeping the desktop from blanking or suspending while music plays.
#pragma once

// Tells the session's screen saver that the user is active; silently does
// nothing without a session bus or a screen saver on it.
void SimulateUserActivity();
