// How the window looks and where it opens: the drawn icons take the
// palette's text colour (a dark theme gets light icons), the first window
// fits the screen, also at twice the scale, and a window the user moved and
// sized comes back so at the next start. Run once as it is and once with
// QT_SCALE_FACTOR=2 on a 1280x900 screen.
#include "player_run.h"

#include "app/controller.h"
#include "app/desktop/window_state.h"
#include "app/display/icons.h"
#include "app/input/commands.h"
#include "app/playlist/playlist_view.h"

#include <QHeaderView>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

namespace {

// The colour in the middle of the play triangle, drawn at 32 pixels.
QColor playColour() {
    return icon(Picture::Play).pixmap(QSize(32, 32), 1.0).toImage().pixelColor(14, 16);
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void iconsTakeThePalettesTextColour() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette light = QApplication::palette();
        QApplication::setPalette(darkPalette());
        QCOMPARE(playColour().rgb(), QColor(230, 230, 230).rgb());
        QApplication::setPalette(light);
        QCOMPARE(playColour().rgb(), light.color(QPalette::WindowText).rgb());
        // Drawn at the screen's scale, not enlarged: a sharp edge at any scale.
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        const QPixmap scaled = icon(Picture::Stop).pixmap(QSize(16, 16), ratio);
        QCOMPARE(scaled.size(), QSize(16, 16) * ratio);
    }

    void firstSizeFitsTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("roomy") << QRect(0, 0, 1920, 1040) << QSize(380, 540);
        QTest::newRow("1280x900 at scale 2") << QRect(0, 0, 640, 450) << QSize(380, 402);
        QTest::newRow("tiny") << QRect(0, 0, 40, 30) << QSize(1, 1);
    }
    void firstSizeFitsTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QCOMPARE(FirstWindowSize(QSize(380, 540), available), size);
    }

    void firstWindowFitsItsScreen() {
        PlayerRun run;
        run.start();
        run.window->show();
        const QRect available = run.window->screen()->availableGeometry();
        QVERIFY2(available.contains(run.window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(run.window->width())
                                .arg(run.window->height())
                                .arg(available.width())
                                .arg(available.height())));
        if (qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2) {
            QCOMPARE(available.size(), QSize(640, 450));
            QCOMPARE(run.window->devicePixelRatio(), 2.0);
        }
        // Until the user sets a width, the title leaves the length its room.
        const PlaylistView& list = run.window->list();
        QCOMPARE(list.columnWidth(PlaylistView::TitleColumn) +
                     list.columnWidth(PlaylistView::LengthColumn),
                 list.viewport()->width());
        QVERIFY(list.columnWidths().isEmpty());
        // The strip is painted at the screen's full resolution.
        QCOMPARE(run.window->grab().devicePixelRatio(), run.window->devicePixelRatio());
    }

    void windowComesBackAsLeft() {
        PlayerRun run;
        run.startWithSongs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        run.window->list().setCurrentRow(2);
        run.window->controller().PlaySelected();
        run.window->command(ID_STOP);
        run.window->show();
        const QRect placed(QPoint(30, 40), QSize(350, 380));
        run.window->setGeometry(placed);
        QVERIFY(PlayerRun::waitUntil([&] { return run.window->geometry() == placed; }));
        run.window->list().header()->resizeSection(PlaylistView::TitleColumn, 150);
        run.stop();
        run.start();
        run.window->show();
        QCOMPARE(run.window->geometry(), placed);
        QCOMPARE(run.window->list().columnWidth(PlaylistView::TitleColumn), 150);
        QCOMPARE(run.current(), 2);
        QVERIFY(!run.playing()); // kept as current, not played
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
