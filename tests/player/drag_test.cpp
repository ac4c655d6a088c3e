// Lines dragged with the mouse within the list, through the toolkit's own
// drag and drop on a private X server (with_x_server.sh): they land where
// they were let go, in their order, stay in the list once the drag is over
// and keep the current entry; let go outside the list, they stay put.
#include "player_run.h"

#include "app/display/display_strip.h"
#include "app/playlist/playlist.h"
#include "app/playlist/playlist_view.h"

#include <QMouseEvent>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Where the dragged lines are let go.
enum Target { LowerHalfOfLast, UpperHalfOfLast, Strip };

// Sends a mouse event at `global` to the window, as the X server would.
void sendMouse(QWindow& window, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    const QPointF local = window.mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

// Presses on `from` and drags past the start distance; the drag's own loop
// then runs until the button is let go over `to`, which the timers do from
// inside it.
void drag(QWidget& widget, QPoint from, QPoint to) {
    QWindow& window = *widget.window()->windowHandle();
    const QPoint start = widget.mapToGlobal(from);
    QTimer::singleShot(100, &widget, [&window, to] {
        sendMouse(window, QEvent::MouseMove, to, Qt::LeftButton);
        QTimer::singleShot(50, &window, [&window, to] {
            sendMouse(window, QEvent::MouseMove, to + QPoint(0, 1), Qt::LeftButton);
            QTimer::singleShot(50, &window, [&window, to] {
                sendMouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
            });
        });
    });
    sendMouse(window, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, start + QPoint(0, 3), Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, start + QPoint(0, 4 * QApplication::startDragDistance()),
              Qt::LeftButton);
}

} // namespace

class DragTest : public QObject {
    Q_OBJECT

private slots:
    // Lines A and B, A current, dragged by B.
    void draggedLinesLandWhereLetGo_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("current");
        QTest::newRow("lower half of the last line")
            << int{LowerHalfOfLast} << QStringList{u"C"_s, u"D"_s, u"A"_s, u"B"_s} << 2;
        QTest::newRow("upper half of the last line")
            << int{UpperHalfOfLast} << QStringList{u"C"_s, u"A"_s, u"B"_s, u"D"_s} << 1;
        QTest::newRow("the strip, outside the list")
            << int{Strip} << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s} << 0;
    }
    void draggedLinesLandWhereLetGo() {
        QFETCH(int, target);
        QFETCH(QStringList, lines);
        QFETCH(int, current);
        PlayerRun run;
        run.startWithSongs({u"A"_s, u"B"_s, u"C"_s, u"D"_s});
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        PlaylistView& list = run.window->list();
        list.clearSelection();
        list.item(0)->setSelected(true);
        list.item(1)->setSelected(true);

        const QRect last = list.visualItemRect(list.item(3));
        QPoint to = target == UpperHalfOfLast ? last.topLeft() + QPoint(20, 2)
                                              : last.bottomLeft() + QPoint(20, -2);
        to = list.viewport()->mapToGlobal(to);
        if (target == Strip)
            to = run.window->display().mapToGlobal(run.window->display().rect().center());
        drag(*list.viewport(), list.visualItemRect(list.item(1)).center(), to);

        QVERIFY(PlayerRun::waitUntil([&] { return LineTexts(*run.window) == lines; }));
        QTest::qWait(200); // the drag is over: nothing more happens to the lines
        QCOMPARE(LineTexts(*run.window), lines);
        QCOMPARE(run.current(), current);
        QVERIFY(run.window->playlist().entryAt(current)->isCurrent);
    }
};

QTEST_MAIN(DragTest)
#include "drag_test.moc"
