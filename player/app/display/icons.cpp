/*
 * Draws each picture from a few shapes in code and hands out one shared QIcon for it. On the first
 * request, icon() wraps the picture in a DrawnIcon engine, asks themeName() for a name, and keeps
 * the theme's icon or the drawn one in a map for later requests. When Qt paints a drawn icon, the
 * engine scales a 16 by 16 grid to the target and calls draw(), which picks the shapes. Some shape
 * helpers leave the pen and brush changed, so paint() saves and restores the painter around them.
 */
#include "app/display/icons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <array>
#include <map>

namespace {

constexpr QColor GREEN{46, 160, 67};
constexpr QColor RED{205, 45, 45};
constexpr QColor BLUE{45, 105, 210};
constexpr QColor FOLDER{232, 178, 62};

// Transport pictures take the text colour, so they suit light and dark themes.
QColor ink() {
    // Read at every drawing, not kept, so a picture painted after a palette change has the new
    // text colour.
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // addPolygon() leaves the outline open; closing it gives stroked shapes such as the one in
    // document() their last edge, back to the first point.
    path.closeSubpath();
    return path;
}

void plus(QPainter& p, QRectF box, const QColor& colour) {
    // The arms are a third of the box thick: a box of 12 at (2, 2) gives bars from 6 to 10. The
    // thickness comes from the width alone, so the box must be square to centre the plus.
    const qreal t = box.width() / 3;
    p.fillRect(QRectF(box.left(), box.top() + t, box.width(), t), colour);
    p.fillRect(QRectF(box.left() + t, box.top(), t, box.height()), colour);
}

void cross(QPainter& p) {
    p.setPen(QPen(RED, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void document(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(polygon({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}}));
    p.setPen(QPen(BLUE, 1));
    for (qreal y : {6.5, 9.0, 11.5})
        p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

void folder(QPainter& p) {
    p.setPen(QPen(FOLDER.darker(150), 1));
    p.setBrush(FOLDER);
    p.drawPath(polygon({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
    plus(p, QRectF(9, 9, 7, 7), GREEN);
}

void triangles(QPainter& p, bool forward, int count, qreal x0) {
    // Two triangles from x0 = 1.5 start at 1.5 and 8 and end at 14.5; a single one is wider but
    // leaves room for the bar of Previous or Next.
    const qreal w = count == 1 ? 9 : 6.5;
    for (int i = 0; i < count; ++i) {
        const qreal left = x0 + i * w;
        p.fillPath(forward ? polygon({{left, 3}, {left + w, 8}, {left, 13}})
                           : polygon({{left + w, 3}, {left, 8}, {left + w, 13}}),
                   ink());
    }
}

void loopArrow(QPainter& p) {
    p.setPen(QPen(ink(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath() fills with the brush as well as stroking, so the brush goes off to keep the loop
    // hollow.
    p.setBrush(Qt::NoBrush);
    QPainterPath loop;
    loop.moveTo(10, 3.5);
    loop.lineTo(4.5, 3.5);
    // Angles are in degrees, counterclockwise from the right. This arc goes from the top (90) over
    // the left side to the bottom; the one below starts at the bottom (270) and stops at 45, short
    // of the arrow head.
    loop.arcTo(QRectF(1.5, 3.5, 6, 9), 90, 180);
    loop.lineTo(11.5, 12.5);
    loop.arcTo(QRectF(8.5, 3.5, 6, 9), 270, 135);
    p.drawPath(loop);
    p.fillPath(polygon({{9, 1}, {12.5, 3.5}, {9, 6}}), ink());
}

void speaker(QPainter& p) {
    p.fillPath(polygon({{1.5, 6}, {4.5, 6}, {8.5, 2.5}, {8.5, 13.5}, {4.5, 10}, {1.5, 10}}), ink());
}

void soundWaves(QPainter& p) {
    p.setPen(QPen(ink(), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc() counts in sixteenths of a degree: each wave runs from -60 to +60 degrees, an arc
    // bulging to the right.
    p.drawArc(QRectF(6, 5, 5, 6), -60 * 16, 120 * 16);
    p.drawArc(QRectF(5, 2.5, 9, 11), -60 * 16, 120 * 16);
}

void muteCross(QPainter& p) {
    p.setPen(QPen(ink(), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
    p.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
}

// Two paths that cross, each ending in an arrow head on the right.
void shuffleArrows(QPainter& p) {
    p.setPen(QPen(ink(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath paths;
    paths.moveTo(1.5, 4.5);
    paths.cubicTo(7, 4.5, 7, 11.5, 12, 11.5);
    paths.moveTo(1.5, 11.5);
    paths.cubicTo(7, 11.5, 7, 4.5, 12, 4.5);
    p.drawPath(paths);
    p.fillPath(polygon({{11.5, 2}, {15, 4.5}, {11.5, 7}}), ink());
    p.fillPath(polygon({{11.5, 9}, {15, 11.5}, {11.5, 14}}), ink());
}

void note(QPainter& p, const QColor& colour) {
    // With no pen, drawEllipse() and drawPath() fill without an outline; fillRect() takes its
    // colour directly and ignores both settings.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(3, 10, 5.5, 4));
    p.fillRect(QRectF(7, 2, 1.5, 10), colour);
    p.drawPath(polygon({{8.5, 2}, {13, 5}, {13, 7}, {8.5, 4.5}}));
}

void draw(QPainter& p, Picture picture) {
    // There is no default, so a Picture added without a case here paints nothing.
    switch (picture) {
    case Picture::AddFiles:
        return plus(p, QRectF(2, 2, 12, 12), GREEN);
    case Picture::Delete:
        return cross(p);
    case Picture::MoveUp:
        return p.fillPath(polygon({{8, 3}, {14, 13}, {2, 13}}), BLUE);
    case Picture::MoveDown:
        return p.fillPath(polygon({{2, 3}, {14, 3}, {8, 13}}), BLUE);
    case Picture::Information:
        return document(p);
    case Picture::AddFolder:
        return folder(p);
    case Picture::Play:
        return p.fillPath(polygon({{4, 2}, {14, 8}, {4, 14}}), ink());
    case Picture::Pause:
        p.fillRect(QRectF(3.5, 2.5, 3.5, 11), ink());
        return p.fillRect(QRectF(9, 2.5, 3.5, 11), ink());
    case Picture::Stop:
        return p.fillRect(QRectF(3, 3, 10, 10), ink());
    case Picture::Previous:
        p.fillRect(QRectF(3, 3, 2, 10), ink());
        return triangles(p, false, 1, 5);
    case Picture::Rewind:
        return triangles(p, false, 2, 1.5);
    case Picture::FastForward:
        return triangles(p, true, 2, 1.5);
    case Picture::Next:
        triangles(p, true, 1, 2);
        return p.fillRect(QRectF(11, 3, 2, 10), ink());
    case Picture::RepeatNone:
        p.fillRect(QRectF(1.5, 7.2, 9, 1.6), ink());
        return p.fillPath(polygon({{10, 4}, {14.5, 8}, {10, 12}}), ink());
    case Picture::RepeatAll:
        return loopArrow(p);
    case Picture::RepeatOne:
        loopArrow(p);
        return p.fillRect(QRectF(7.3, 5.5, 1.6, 5), ink());
    case Picture::Volume:
        speaker(p);
        return soundWaves(p);
    case Picture::Muted:
        speaker(p);
        return muteCross(p);
    case Picture::Shuffle:
        return shuffleArrows(p);
    case Picture::Entry:
        return note(p, QColor(110, 120, 140));
    case Picture::CurrentEntry:
        return p.fillPath(polygon({{4, 2}, {14, 8}, {4, 14}}), GREEN);
    case Picture::Program:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 60, 120));
        p.drawRoundedRect(QRectF(0, 0, 16, 16), 3, 3);
        return note(p, QColor(132, 203, 255));
    }
}

// Paints one picture, designed on a 16 by 16 grid, at the size asked for.
class DrawnIcon : public QIconEngine {
public:
    explicit DrawnIcon(Picture picture) : picture_(picture) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // A 32 by 32 target gives a scale of 2, so the grid point (8, 8) lands 16 pixels from each
        // edge. Width and height scale separately: a target that is not square stretches the
        // picture.
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        if (mode == QIcon::Disabled) painter->setOpacity(0.35);
        draw(*painter, picture_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // The drawings cover only part of the square, and a new pixmap's pixels are undefined
        // until filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new DrawnIcon(picture_); }

private:
    Picture picture_;
};

// Freedesktop icon names for the pictures the common themes carry.
QString themeName(Picture picture) {
    // The repeat modes, AddFolder, CurrentEntry and Program have no name here; the empty string
    // tells icon() to use the drawing.
    switch (picture) {
    case Picture::AddFiles:
        return QStringLiteral("list-add");
    case Picture::Delete:
        return QStringLiteral("list-remove");
    case Picture::MoveUp:
        return QStringLiteral("go-up");
    case Picture::MoveDown:
        return QStringLiteral("go-down");
    case Picture::Information:
        return QStringLiteral("document-properties");
    case Picture::Play:
        return QStringLiteral("media-playback-start");
    case Picture::Pause:
        return QStringLiteral("media-playback-pause");
    case Picture::Stop:
        return QStringLiteral("media-playback-stop");
    case Picture::Previous:
        return QStringLiteral("media-skip-backward");
    case Picture::Rewind:
        return QStringLiteral("media-seek-backward");
    case Picture::FastForward:
        return QStringLiteral("media-seek-forward");
    case Picture::Next:
        return QStringLiteral("media-skip-forward");
    case Picture::Volume:
        return QStringLiteral("audio-volume-high");
    case Picture::Muted:
        return QStringLiteral("audio-volume-muted");
    case Picture::Shuffle:
        return QStringLiteral("media-playlist-shuffle");
    case Picture::Entry:
        return QStringLiteral("audio-x-generic");
    default:
        return {}; // drawn only, so the set's pictures stay alike
    }
}

} // namespace

const QIcon& icon(Picture picture) {
    // Filled on demand, one entry for each picture asked for. A std::map does not move its
    // elements as it grows, so references handed out earlier stay valid.
    static std::map<Picture, QIcon> icons;
    auto found = icons.find(picture);
    if (found == icons.end()) {
        // The QIcon owns the engine. fromTheme() returns this drawing when the theme has no such
        // icon; that choice is made once and kept for the rest of the run.
        const QIcon drawn(new DrawnIcon(picture));
        const QString name = themeName(picture);
        found =
            icons.emplace(picture, name.isEmpty() ? drawn : QIcon::fromTheme(name, drawn)).first;
    }
    return found->second;
}
