// Files dropped from a file manager onto the window or the list: the local
// paths of the drop and the line they go before (the end, unless dropped on
// a line of the list).
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class PlaylistView;
class QMimeData;

class FileDrop : public QObject {
public:
    using Add = std::function<void(const QStringList& paths, int beforeLine)>;

    FileDrop(QWidget& window, PlaylistView& list, Add add);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    PlaylistView& list_;
    Add add_;
};

// The local files and folders a drop carries, in its order.
QStringList DroppedPaths(const QMimeData& data);
