// Times as the player writes them in words and tooltips.
#pragma once

#include <QString>

#include <cstdint>

// The song's own length, as korvplay --info gives it, from the engine's
// total, which holds a 2-s tail after the last note.
uint32_t SongLength(uint32_t engineTotal);
// "m:ss", or "h:mm:ss" from an hour on.
QString ClockTime(uint32_t seconds);
// "1:23 / 4:50"
QString ElapsedAndTotal(uint32_t position, uint32_t total);
