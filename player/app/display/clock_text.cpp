/*
 * Turns whole seconds into the player's time texts, and takes the engine's tail off a total.
 */
#include "app/display/clock_text.h"

uint32_t SongLength(uint32_t engineTotal) {
    constexpr uint32_t TAIL_SECONDS = 2;
    // Totals of 0, 1 and 2 all give 0; a plain unsigned subtraction would wrap round.
    return engineTotal > TAIL_SECONDS ? engineTotal - TAIL_SECONDS : 0;
}

QString ClockTime(uint32_t seconds) {
    const uint32_t hours = seconds / 3600;
    const auto twoDigits = [](uint32_t value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    // 3725 s reads 1:02:05.
    if (hours > 0)
        return QString::number(hours) + u':' + twoDigits(seconds / 60 % 60) + u':' +
               twoDigits(seconds % 60);
    return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
}

QString ElapsedAndTotal(uint32_t position, uint32_t total) {
    return ClockTime(position) + QStringLiteral(" / ") + ClockTime(total);
}
