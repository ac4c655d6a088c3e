#include "app/display/display_strip.h"

#include "app/display/clock_text.h"
#include "app/display/seven_segment.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Places in the strip, in pixels.
constexpr int DIGIT_Y = 5;
constexpr int NUMBER_X = 5;      // entry number: tens at 5, ones at 15
constexpr int WIDE_NUMBER_X = 3; // entry numbers of 100 and more: three digits
constexpr int MINUTES_X = 30;    // minutes at 30 and 40, colon at 50
constexpr int COLON_X = 50;
constexpr int SECONDS_X = 54; // seconds at 54 and 64
constexpr QRect STATUS_RECT{QPoint(80, 12), QPoint(234, 21)};
constexpr int TITLE_LEFT = 5, TITLE_TOP = 22, TITLE_BOTTOM = 35;
constexpr int BAR_TOP = 38, BAR_BOTTOM = 43;

// The two minute places hold up to 99; longer times show 99:59. Entry
// numbers take three places up to 999, which fit before the time, and from
// 1000 on one place more for each digit, moving the time and status right.
constexpr uint32_t MAX_MINUTES = 99;
constexpr int WIDE_SPACING = seven_segment::WIDTH + 1;

int digitCount(uint32_t value) {
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

constexpr QColor STATUS_COLOUR{132, 203, 255};
constexpr QColor BAR_DARK{128, 128, 128};
constexpr QColor BAR_LIGHT{192, 192, 192};

} // namespace

DisplayStrip::DisplayStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(HEIGHT);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 8 points, as the height in pixels the screen's resolution gives it.
    statusFont_.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    statusFont_.setPixelSize(std::max(1, 80 * logicalDpiY() / 720));
    describe();
}

// Each change is painted at once: the status line, for one, must show while
// an extraction holds the user-interface thread.
void DisplayStrip::SetEntryNumber(uint32_t number) {
    if (number == entryNumber_) return;
    entryNumber_ = number;
    shift_ = std::max(0, digitCount(number) - 3) * WIDE_SPACING;
    update();
    describe();
}

void DisplayStrip::SetStopped(bool stopped) {
    if (stopped == stopped_) return;
    stopped_ = stopped;
    update(timeRect());
}

void DisplayStrip::SetTitle(const QString& text) {
    titleText_ = text;
    repaint(QRect(QPoint(TITLE_LEFT, TITLE_TOP), QPoint(width() - 1, TITLE_BOTTOM)));
    describe();
}

void DisplayStrip::SetStatus(const QString& text) {
    statusText_ = text;
    repaint(STATUS_RECT.translated(shift_, 0));
}

void DisplayStrip::SetPosition(uint32_t seconds) {
    if (seconds == position_) return;
    position_ = seconds;
    repaint(QRegion(timeRect()) + seekBarRect());
    describe();
}

void DisplayStrip::SetTotal(uint32_t seconds) {
    totalTime_ = seconds;
    repaint();
    describe();
}

// What a screen reader says of the strip: the title, and the song's number
// and time as words rather than digit pictures.
void DisplayStrip::describe() {
    setAccessibleName(titleText_.isEmpty() ? QStringLiteral("No song") : titleText_);
    setAccessibleDescription(QStringLiteral("Song %1, %2")
                                 .arg(entryNumber_)
                                 .arg(ElapsedAndTotal(position_, SongLength(totalTime_))));
}

QRect DisplayStrip::timeRect() const {
    return QRect(MINUTES_X + shift_, DIGIT_Y, SECONDS_X + 10 + seven_segment::WIDTH - MINUTES_X,
                 seven_segment::HEIGHT);
}

QRect DisplayStrip::seekBarRect() const {
    return QRect(QPoint(0, BAR_TOP), QPoint(width() - 1, BAR_BOTTOM));
}

void DisplayStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintDisplay(painter);
}

void DisplayStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit tapped(event->position().toPoint().x());
}

void DisplayStrip::PaintDisplay(QPainter& painter) {
    painter.fillRect(rect(), Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(TITLE_LEFT, TITLE_TOP), QPoint(width() - 1, TITLE_BOTTOM)),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, titleText_);

    if (entryNumber_ > 99)
        drawNumber(painter, WIDE_NUMBER_X, WIDE_SPACING, digitCount(entryNumber_), entryNumber_);
    else
        drawNumber(painter, NUMBER_X, seven_segment::WIDTH + 2, 2, entryNumber_);

    DrawTime(painter, position_);

    painter.setPen(STATUS_COLOUR);
    painter.setFont(statusFont_);
    painter.drawText(STATUS_RECT.translated(shift_, 0),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, statusText_);
}

void DisplayStrip::drawNumber(QPainter& painter, int x, int spacing, int digits, uint32_t value) {
    const qreal ratio = devicePixelRatioF();
    for (int place = digits - 1; place >= 0; --place, value /= 10)
        painter.drawPixmap(x + place * spacing, DIGIT_Y,
                           seven_segment::image(static_cast<int>(value % 10), ratio));
}

// A stopped player shows the length of the current entry, the song's own
// as korvplay --info gives it: the engine's total holds a 2-s tail after
// the last note. The seek bar follows the position over the engine's total,
// which a tap on it is measured against.
void DisplayStrip::DrawTime(QPainter& painter, uint32_t p) {
    const uint32_t shown = stopped_ ? SongLength(totalTime_) : p;
    const uint32_t minutes = std::min(shown / 60, MAX_MINUTES);
    const uint32_t seconds = shown / 60 > MAX_MINUTES ? 59 : shown % 60;
    drawNumber(painter, MINUTES_X + shift_, seven_segment::WIDTH + 2, 2, minutes);
    painter.drawPixmap(COLON_X + shift_, DIGIT_Y,
                       seven_segment::image(seven_segment::COLON, devicePixelRatioF()));
    drawNumber(painter, SECONDS_X + shift_, seven_segment::WIDTH + 2, 2, seconds);

    const int w = width();
    const int x1 =
        totalTime_ == 0 ? 0 : static_cast<int>(std::min<double>(double(p) / totalTime_ * w, w));
    painter.fillRect(QRect(0, BAR_TOP, x1, 1), BAR_DARK);
    painter.fillRect(QRect(0, BAR_TOP + 1, x1, 2), BAR_LIGHT);
    painter.fillRect(QRect(0, BAR_TOP + 3, x1, 1), BAR_DARK);
}
