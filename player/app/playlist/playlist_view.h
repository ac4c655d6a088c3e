// The list control that shows the playlist: one line per entry, in two
// columns, the title and the song's length. The lines are the tree's top-level
// items; the rest of the player addresses them by line number, as a list.
#pragma once

#include <QList>
#include <QTreeWidget>

class PlaylistView : public QTreeWidget {
    Q_OBJECT

public:
    enum Column { TitleColumn = 0, LengthColumn = 1 };

    explicit PlaylistView(QWidget* parent = nullptr);

    int count() const { return topLevelItemCount(); }
    // The item of line `line`; null when there is no such line.
    QTreeWidgetItem* item(int line) const { return topLevelItem(line); }
    // The line of `item`, -1 when it is not in the list.
    int row(QTreeWidgetItem* item) const { return indexOfTopLevelItem(item); }
    void addItem(QTreeWidgetItem* item) { addTopLevelItem(item); }
    void insertItem(int line, QTreeWidgetItem* item) { insertTopLevelItem(line, item); }
    QTreeWidgetItem* takeItem(int line) { return takeTopLevelItem(line); }
    // The line with the keyboard focus, -1 for none.
    int currentRow() const { return row(currentItem()); }
    // Makes `line` the focused line and the only one selected.
    void setCurrentRow(int line);
    using QTreeWidget::isRowHidden;
    using QTreeWidget::setRowHidden;
    bool isRowHidden(int line) const { return isRowHidden(line, QModelIndex()); }
    void setRowHidden(int line, bool hide) { setRowHidden(line, QModelIndex(), hide); }

    // The title column's width as the user set it; empty while it follows
    // the window (the length column always takes the rest).
    QList<int> columnWidths() const;
    void setColumnWidths(const QList<int>& widths);

signals:
    // The selected lines were dragged within the list, to go before `line`.
    void selectionDropped(int line);

protected:
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The line a drop at `position` (in the viewport) goes before: the line
    // under it when on its upper half, else the one after; the end below
    // the last line.
    int dropLine(QPoint position) const;
    // Room for "h:mm:ss" and its header.
    int lengthColumnWidth() const;
    // Gives the title column what the length column leaves of the line.
    void fitTitleColumn();

    bool widthChosen_ = false; // the user resized the title column
    bool fitting_ = false;     // the title column is being fitted, not resized by the user
};
