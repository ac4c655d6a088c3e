/*
 * An event filter on both the window and the list's viewport accepts drags that carry local paths
 * and, on the drop, hands those paths to add_ with the row to insert before.
 */
#include "app/desktop/file_drop.h"

#include "app/playlist/playlist_view.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

FileDrop::FileDrop(QWidget& window, PlaylistView& list, Add add)
    : QObject(&window), window_(window), list_(list), add_(std::move(add)) {
    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
    list_.viewport()->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    // Lines dragged inside the list are the list's own to move.
    if (drop->source() == &list_ || DroppedPaths(*drop->mimeData()).isEmpty()) return false;
    // Copy, whatever the source proposed, so that a file manager offering a move does not remove
    // its originals.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type != QEvent::Drop) return true;
    int before = list_.count();
    if (watched == list_.viewport()) {
        // The position is in the watched widget's coordinates, which suit indexAt() only for the
        // viewport. Among 5 lines, the empty space below them gives 5.
        const QModelIndex at = list_.indexAt(drop->position().toPoint());
        if (at.isValid()) before = at.row();
    }
    add_(DroppedPaths(*drop->mimeData()), before);
    return true;
}

QStringList DroppedPaths(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}
