/*
 * Paints the current lyric line with its sung part in one colour and the rest in another, and the
 * next line below. setLyrics() and setHeard() only store state and ask for a repaint; paintEvent()
 * works out the line, font and places anew from that state.
 */
#include "app/display/lyrics_pane.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int MARGIN = 4;
constexpr int SMALLEST_PIXELS = 8;

} // namespace

LyricsPane::LyricsPane(QWidget* parent) : QWidget(parent) {
    setFixedHeight(HEIGHT);
    setAccessibleName(QStringLiteral("Lyrics"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LyricsPane::setLyrics(const SongLyrics& lyrics) {
    lyrics_ = lyrics;
    lines_ = lyrics_.lines();
    heard_ = 0;
    setAccessibleDescription(lyrics_.text());
    update();
}

void LyricsPane::setHeard(int count) {
    if (count == heard_) return;
    heard_ = count;
    update();
}

int LyricsPane::currentLine() const {
    if (lines_.isEmpty()) return -1;
    // Before the first syllable, the first line waits to be sung.
    return std::max(0, lyrics_.lineOf(heard_ - 1));
}

// The largest font in which each text fits the width and two lines the height.
QFont LyricsPane::fittingFont(const QStringList& texts) const {
    QFont font = this->font();
    const int lineHeight = (height() - 2 * MARGIN) / 2;
    font.setPixelSize(std::max(SMALLEST_PIXELS, lineHeight * 3 / 4));
    const int room = width() - 2 * MARGIN;
    for (const QString& text : texts) {
        // Each text is measured at the size the ones before it left, so the font only shrinks: a
        // pane 64 high starts at 21 pixels, and a text twice as wide as the room brings that to
        // 10.
        const int wide = QFontMetrics(font).horizontalAdvance(text);
        if (wide > room && room > 0)
            font.setPixelSize(std::max(SMALLEST_PIXELS, font.pixelSize() * room / wide));
    }
    return font;
}

void LyricsPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The widget is marked opaque, so nothing else clears it.
    painter.fillRect(rect(), Qt::black);
    const int current = currentLine();
    if (current < 0) return;
    const LyricLine& line = lines_[current];
    const QString text = lyrics_.lineText(line);
    QString sung;
    // line.end is exclusive: with syllables 4 to 7 in the line and six heard, 4 and 5 are sung.
    for (int i = line.first; i < std::min(heard_, line.end); ++i)
        sung += lyrics_.syllables[i].text;
    const QString next =
        current + 1 < lines_.size() ? lyrics_.lineText(lines_[current + 1]) : QString();

    painter.setFont(fittingFont({text, next}));
    const QFontMetrics metrics(painter.font());
    const int lineHeight = (height() - 2 * MARGIN) / 2;
    const int baseline = MARGIN + (lineHeight + metrics.ascent() - metrics.descent()) / 2;
    // A line still too wide at the smallest size starts at the margin, so its end is cut, not its
    // beginning.
    const int left = std::max(MARGIN, (width() - metrics.horizontalAdvance(text)) / 2);
    painter.setPen(SUNG);
    painter.drawText(left, baseline, sung);
    painter.setPen(TO_SING);
    painter.drawText(left + metrics.horizontalAdvance(sung), baseline, text.mid(sung.size()));
    painter.setPen(NEXT_LINE);
    painter.drawText(std::max(MARGIN, (width() - metrics.horizontalAdvance(next)) / 2),
                     baseline + lineHeight, next);
}
