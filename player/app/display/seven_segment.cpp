#include "app/display/seven_segment.h"

#include <QPainter>
#include <QtMath>

#include <array>
#include <map>

namespace seven_segment {
namespace {

constexpr QColor LIT{255, 255, 255};
constexpr QColor UNLIT{64, 64, 64};

// Segments a to g (top, upper right, lower right, bottom, lower left, upper
// left, middle) as bars 2 pixels thick on the pixel grid, so they are crisp
// at every whole scale; the corners stay open as on a real display.
constexpr std::array<QRectF, 7> SEGMENTS{{
    {2, 0, 4, 2},  // a
    {6, 2, 2, 4},  // b
    {6, 8, 2, 5},  // c
    {2, 13, 4, 2}, // d
    {0, 8, 2, 5},  // e
    {0, 2, 2, 4},  // f
    {2, 6, 4, 2},  // g
}};

// Lit segments of each digit, bit 0 = a ... bit 6 = g.
constexpr std::array<int, 10> LIT_SEGMENTS{0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                           0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void drawDigit(QPainter& painter, int digit) {
    for (std::size_t i = 0; i < SEGMENTS.size(); ++i)
        painter.fillRect(SEGMENTS[i], (LIT_SEGMENTS[digit] >> i) & 1 ? LIT : UNLIT);
}

void drawColon(QPainter& painter) {
    painter.fillRect(QRectF(1, 4, 2, 2), LIT);
    painter.fillRect(QRectF(1, 9, 2, 2), LIT);
}

QPixmap render(int index, qreal ratio) {
    QPixmap pixmap(qCeil(WIDTH * ratio), qCeil(HEIGHT * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (index == COLON)
        drawColon(painter);
    else
        drawDigit(painter, index);
    return pixmap;
}

} // namespace

const QPixmap& image(int index, qreal devicePixelRatio) {
    static std::map<std::pair<int, qreal>, QPixmap> cache;
    const auto key = std::make_pair(index, devicePixelRatio);
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, render(index, devicePixelRatio)).first;
    return found->second;
}

} // namespace seven_segment
