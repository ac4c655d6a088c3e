#include "app/playlist/length_delegate.h"

#include <QApplication>
#include <QPainter>

namespace {

// Room for "h:mm:ss" and a gap before it, whatever the lengths shown.
int columnWidth(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QStringLiteral("00:00:00")) + metrics.averageCharWidth();
}

} // namespace

void LengthDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem line(option);
    initStyleOption(&line, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The whole line's background and focus frame, so that they span both columns.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &line, painter, widget);
    if ((option.state & QStyle::State_HasFocus) != 0) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(line);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = option.palette.color(
            (option.state & QStyle::State_Selected) != 0 ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    QStyleOptionViewItem title(option);
    title.rect.setRight(option.rect.right() - columnWidth(option.fontMetrics));
    title.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    QStyledItemDelegate::paint(painter, title, index);
    const QString text = index.data(LENGTH_ROLE).toString();
    if (text.isEmpty()) return;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, widget) + 1;
    painter->drawText(option.rect.adjusted(0, 0, -margin, 0), Qt::AlignRight | Qt::AlignVCenter,
                      text);
    painter->restore();
}
