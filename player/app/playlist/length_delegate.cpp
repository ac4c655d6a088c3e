/*
 * Paints the title through the base class, then draws the length text over the right end of the
 * same rectangle. The base class's paint calls initStyleOption, which has already cut the title to
 * keep that end free, so both steps share the same margin.
 */
#include "app/playlist/length_delegate.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

// Room for "h:mm:ss" and a gap before it, whatever the lengths shown.
int columnWidth(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QStringLiteral("00:00:00")) + metrics.averageCharWidth();
}

QStyle* styleOf(const QStyleOptionViewItem& option) {
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

int textMargin(const QStyleOptionViewItem& option) {
    return styleOf(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
}

} // namespace

void LengthDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // With a line of 300 pixels, a column of 60, an icon of 16 and a margin of 3, the title gets
    // 300 - 60 - 16 - 12 = 212. A very narrow line gives a negative room, taken as 0.
    const int room = option->rect.width() - columnWidth(option->fontMetrics) -
                     option->decorationSize.width() - 4 * textMargin(*option);
    option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, std::max(room, 0));
}

void LengthDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString text = index.data(LENGTH_ROLE).toString();
    if (text.isEmpty()) return;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(0, 0, -textMargin(option), 0),
                      Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}
