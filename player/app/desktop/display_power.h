// Switching the display off and on, where the desktop offers a way.
#pragma once

// Switches the display off when it is on, and on otherwise (X11 DPMS). Does
// nothing on a desktop without DPMS or with DPMS turned off.
void ToggleDisplayPower();
