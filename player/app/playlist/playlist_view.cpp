#include "app/playlist/playlist_view.h"

#include <QDropEvent>
#include <QHeaderView>

#include <algorithm>

namespace {

// A saved width beyond any screen is a damaged setting.
constexpr int WIDEST_COLUMN = 16384;

} // namespace

PlaylistView::PlaylistView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Length")});
    headerItem()->setTextAlignment(LengthColumn, Qt::AlignRight | Qt::AlignVCenter);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    // The stretched length column never narrows below the size it had.
    header()->resizeSection(LengthColumn, lengthColumnWidth());
    connect(header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == TitleColumn && !fitting_) widthChosen_ = true;
    });
}

void PlaylistView::setCurrentRow(int line) {
    setCurrentItem(item(line), TitleColumn,
                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int PlaylistView::dropLine(QPoint position) const {
    const QModelIndex at = indexAt(position);
    if (!at.isValid()) return count();
    return position.y() < visualRect(at).center().y() ? at.row() : at.row() + 1;
}

QList<int> PlaylistView::columnWidths() const {
    return widthChosen_ ? QList<int>{columnWidth(TitleColumn)} : QList<int>{};
}

void PlaylistView::setColumnWidths(const QList<int>& widths) {
    if (widths.isEmpty()) return;
    setColumnWidth(TitleColumn,
                   std::clamp(widths.front(), header()->minimumSectionSize(), WIDEST_COLUMN));
    widthChosen_ = true;
}

// Lines dragged within the list are moved by the playlist, which keeps its
// current entry and its shuffled order. The drag is told nothing moved away,
// else it would remove the dragged lines afterwards as a move does.
void PlaylistView::dropEvent(QDropEvent* event) {
    if (event->source() != this) return QTreeWidget::dropEvent(event);
    emit selectionDropped(dropLine(event->position().toPoint()));
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

// The viewport, not the whole view, is what the columns share: it narrows
// when a scroll bar comes.
bool PlaylistView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize && !widthChosen_) fitTitleColumn();
    return QTreeWidget::viewportEvent(event);
}

int PlaylistView::lengthColumnWidth() const {
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return std::max(fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 4 * margin,
                    header()->sectionSizeHint(LengthColumn));
}

void PlaylistView::fitTitleColumn() {
    fitting_ = true;
    setColumnWidth(TitleColumn, std::max(viewport()->width() - lengthColumnWidth(),
                                         header()->minimumSectionSize()));
    fitting_ = false;
}
