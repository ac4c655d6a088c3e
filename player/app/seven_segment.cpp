/*
 * Draws the digits and colon of a seven-segment display as pixmaps, painted on first request and
 * then served from a cache. A request goes through image(), which calls render() only for a new
 * pair of index and pixel ratio. Shapes are laid out in logical pixels, and the pixmap's ratio
 * scales them to the screen.
 */
#include "app/seven_segment.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <map>

namespace seven_segment {
namespace {

constexpr QColor LIT{255, 255, 255};
constexpr QColor UNLIT{64, 64, 64};

// Segments a to g: top, upper right, lower right, bottom, lower left, upper
// left, middle. Each is a bevelled bar 2 pixels thick between two points.
struct Segment {
    QPointF from, to;
};

constexpr std::array<Segment, 7> SEGMENTS{{
    {{1, 1}, {7, 1}},     // a
    {{7, 1}, {7, 7.5}},   // b
    {{7, 7.5}, {7, 14}},  // c
    {{1, 14}, {7, 14}},   // d
    {{1, 7.5}, {1, 14}},  // e
    {{1, 1}, {1, 7.5}},   // f
    {{1, 7.5}, {7, 7.5}}, // g
}};

// Lit segments of each digit, bit 0 = a ... bit 6 = g.
constexpr std::array<int, 10> LIT_SEGMENTS{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Builds a hexagon with pointed ends, horizontal when both points share the same y and otherwise
// vertical. GAP pulls each tip in so that neighbouring bars don't touch. Segment a, from (1, 1) to
// (7, 1), has its tips at x 1.5 and 6.5 and its flat edges at y 0 and 2.
QPainterPath bar(const Segment& s) {
    constexpr qreal HALF = 1.0, GAP = 0.5;
    QPainterPath path;
    if (s.from.y() == s.to.y()) {
        const qreal y = s.from.y(), left = s.from.x() + GAP, right = s.to.x() - GAP;
        path.addPolygon(QPolygonF({{left, y}, {left + HALF, y - HALF}, {right - HALF, y - HALF}, {right, y},
                                   {right - HALF, y + HALF}, {left + HALF, y + HALF}}));
    } else {
        const qreal x = s.from.x(), top = s.from.y() + GAP, bottom = s.to.y() - GAP;
        path.addPolygon(QPolygonF({{x, top}, {x + HALF, top + HALF}, {x + HALF, bottom - HALF}, {x, bottom},
                                   {x - HALF, bottom - HALF}, {x - HALF, top + HALF}}));
    }
    path.closeSubpath();
    return path;
}

// `digit` must be 0 to 9, as it indexes LIT_SEGMENTS directly. Digit 1 is 0x06, bits 1 and 2, so b
// and c are lit and the other five are painted in UNLIT.
void drawDigit(QPainter& painter, int digit) {
    for (std::size_t i = 0; i < SEGMENTS.size(); ++i)
        painter.fillPath(bar(SEGMENTS[i]), (LIT_SEGMENTS[digit] >> i) & 1 ? LIT : UNLIT);
}

void drawColon(QPainter& painter) {
    painter.fillRect(QRectF(1, 4, 2, 2), LIT);
    painter.fillRect(QRectF(1, 9, 2, 2), LIT);
}

QPixmap render(int index, qreal ratio) {
    QPixmap pixmap(std::lround(WIDTH * ratio), std::lround(HEIGHT * ratio));
    // Set before the painter is opened, so that drawing uses logical coordinates at any ratio.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (index == COLON)
        drawColon(painter);
    else
        drawDigit(painter, index);
    return pixmap;
}

} // namespace

const QPixmap& image(int index, qreal devicePixelRatio) {
    // Nothing is erased, and map insertions leave existing elements in place, so the returned
    // references stay valid.
    static std::map<std::pair<int, qreal>, QPixmap> cache;
    const auto key = std::make_pair(index, devicePixelRatio);
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, render(index, devicePixelRatio)).first;
    return found->second;
}

} // namespace seven_segment
