// Draws a list line as two columns: the title, and the song's length
// right-aligned at the end of the line.
#pragma once

#include <QStyledItemDelegate>

// The item data that holds a line's length text.
constexpr int LENGTH_ROLE = Qt::UserRole + 1;

class LengthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    // The title is cut short of the length column.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
