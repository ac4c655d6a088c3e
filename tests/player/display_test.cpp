// The display strip, checked at a few pixels: digits are lit white or unlit
// dark grey segment by segment, and the seek bar's rows are two greys.
#include "player_run.h"

#include "app/display/display_strip.h"
#include "app/input/commands.h"

#include "korvsynth.h"

#include "app/playlist/playlist_view.h"

#include <QTest>
#include <cmath>

namespace {

constexpr QColor LIT{255, 255, 255};
constexpr QColor UNLIT{64, 64, 64};
constexpr QColor BLACK{0, 0, 0};
constexpr QColor BAR_DARK{128, 128, 128};
constexpr QColor BAR_LIGHT{192, 192, 192};

// Points inside the segments of a digit drawn at (x, 5).
enum Segment { A, B, C, D, E, F, G };
QPoint segment(int x, Segment s) {
    constexpr QPoint inside[] = {{4, 0}, {7, 4}, {7, 10}, {4, 14}, {0, 10}, {0, 4}, {4, 7}};
    return QPoint(x, 5) + inside[s];
}

QImage shot(PlayerRun& run) {
    return run.window->display().grab().toImage();
}

QColor at(const QImage& image, QPoint point) {
    return image.pixelColor(point);
}

bool contains(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

// Whether antialiased text has `colour`: its brightest pixel, brought to full
// strength, is that colour give or take a little.
bool textHasColour(const QImage& image, const QRect& area, const QColor& colour) {
    QColor best = BLACK;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).value() > best.value()) best = image.pixelColor(x, y);
    if (best.value() == 0) return false;
    const double scale = 255.0 / best.value();
    return std::abs(best.red() * scale - colour.red()) < 16 &&
           std::abs(best.green() * scale - colour.green()) < 16 &&
           std::abs(best.blue() * scale - colour.blue()) < 16;
}

void showAt(PlayerRun& run, int width) {
    run.window->resize(width, 400);
    run.window->show();
}

} // namespace

class DisplayTest : public QObject {
    Q_OBJECT

private slots:
    void nothingCurrentShowsZeros() {
        PlayerRun run;
        run.start();
        showAt(run, 380);
        const QImage image = shot(run);
        for (int x : {5, 15, 30, 40, 54, 64}) {
            QCOMPARE(at(image, segment(x, A)), LIT);
            QCOMPARE(at(image, segment(x, G)), UNLIT);
        }
        QCOMPARE(at(image, QPoint(51, 9)), LIT); // colon dots
        QCOMPARE(at(image, QPoint(51, 14)), LIT);
        QCOMPARE(at(image, QPoint(51, 12)), BLACK);
    }

    // Stopped, the digits show the length of the current entry (03:05 for
    // the engine's 187 seconds, which hold a 2-s tail); the seek bar follows
    // the position, here none.
    void aStoppedPlayerShowsTheLength() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("a.mid"), "A")});
        showAt(run, 380);
        run.notify(NOTIFY_TOTAL_TIME, 187);
        const QImage image = shot(run);
        QCOMPARE(at(image, segment(15, B)), LIT); // entry 01
        QCOMPARE(at(image, segment(15, A)), UNLIT);
        QCOMPARE(at(image, segment(30, G)), UNLIT); // 0
        QCOMPARE(at(image, segment(40, A)), LIT);   // 3
        QCOMPARE(at(image, segment(40, F)), UNLIT);
        QCOMPARE(at(image, segment(40, C)), LIT);
        QCOMPARE(at(image, segment(64, B)), UNLIT); // 5
        QCOMPARE(at(image, segment(64, F)), LIT);
        QCOMPARE(at(image, segment(64, E)), UNLIT);
        QCOMPARE(at(image, QPoint(10, 39)), BLACK);
        QVERIFY(contains(image, QRect(5, 22, 40, 14), LIT)); // the title, "A"
    }

    void theSeekBarGrowsAndShrinksWithThePosition() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("a.mid"))});
        showAt(run, 360);
        run.notify(NOTIFY_TOTAL_TIME, 60);
        run.notify(NOTIFY_CURRENT_TIME, 30);
        QImage image = shot(run);
        QCOMPARE(at(image, QPoint(175, 38)), BAR_DARK);
        QCOMPARE(at(image, QPoint(175, 39)), BAR_LIGHT);
        QCOMPARE(at(image, QPoint(175, 40)), BAR_LIGHT);
        QCOMPARE(at(image, QPoint(175, 41)), BAR_DARK);
        QCOMPARE(at(image, QPoint(175, 42)), BLACK);
        QCOMPARE(at(image, QPoint(185, 39)), BLACK);
        QCOMPARE(at(image, segment(40, G)), UNLIT); // 00:58, the length, while stopped
        QCOMPARE(at(image, segment(54, B)), UNLIT);
        QCOMPARE(at(image, segment(64, G)), LIT);

        run.notify(NOTIFY_CURRENT_TIME, 10); // back: the bar shrinks to 60
        image = shot(run);
        QCOMPARE(at(image, QPoint(55, 39)), BAR_LIGHT);
        QCOMPARE(at(image, QPoint(65, 39)), BLACK);
        QCOMPARE(at(image, QPoint(175, 39)), BLACK);
    }

    void aPlayingPlayerShowsThePosition() {
        PlayerRun run;
        run.start();
        run.open({run.song(QStringLiteral("long.mid"), "Long", 118)});
        showAt(run, 380);
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.paused(); }));
        run.notify(NOTIFY_CURRENT_TIME, 75);
        const QImage image = shot(run);
        QCOMPARE(at(image, segment(40, B)), LIT); // 01:15
        QCOMPARE(at(image, segment(40, A)), UNLIT);
        QCOMPARE(at(image, segment(54, B)), LIT);
        QCOMPARE(at(image, segment(54, G)), UNLIT);
        QCOMPARE(at(image, segment(64, G)), LIT);
    }

    // Entry numbers of 100 and more take three places; minutes above 99
    // show as 99:59.
    void numbersBeyondTwoDigits() {
        PlayerRun run;
        run.start();
        const QString song = run.song(QStringLiteral("a.mid"));
        run.open(QStringList(123, song));
        showAt(run, 380);
        run.window->command(ID_PREVIOUS); // before the first: the last
        QCOMPARE(run.current(), 122);
        run.notify(NOTIFY_TOTAL_TIME, 100 * 60 + 7);
        const QImage image = shot(run);
        QCOMPARE(at(image, segment(3, B)), LIT); // 1
        QCOMPARE(at(image, segment(3, A)), UNLIT);
        QCOMPARE(at(image, segment(12, A)), LIT); // 2
        QCOMPARE(at(image, segment(12, F)), UNLIT);
        QCOMPARE(at(image, segment(21, F)), UNLIT); // 3
        QCOMPARE(at(image, segment(21, G)), LIT);
        for (int x : {30, 40, 64})
            QCOMPARE(at(image, segment(x, F)), LIT); // 99:59
        QCOMPARE(at(image, segment(54, F)), LIT);
        QCOMPARE(at(image, segment(54, B)), UNLIT);
    }

    // From 1000 on, the number takes one place more for each digit and the
    // time moves right by as much: "1234" never runs into it.
    void numbersOfFourDigitsMoveTheTime() {
        PlayerRun run;
        run.start();
        showAt(run, 380);
        run.window->display().SetEntryNumber(1234);
        const QImage image = shot(run);
        QCOMPARE(at(image, segment(30, F)), LIT); // 4
        QCOMPARE(at(image, segment(30, A)), UNLIT);
        for (int x : {39, 49, 63, 73}) { // 00:00, 9 pixels right
            QCOMPARE(at(image, segment(x, A)), LIT);
            QCOMPARE(at(image, segment(x, G)), UNLIT);
        }
        QCOMPARE(at(image, QPoint(60, 9)), LIT); // the colon
    }

    void theStatusLineIsLightBlue() {
        PlayerRun run;
        run.start();
        showAt(run, 380);
        run.notify(NOTIFY_INSTRUMENTS_LOADING, 0);
        QCOMPARE(run.window->display().statusText(), QStringLiteral("Loading instruments..."));
        QVERIFY(textHasColour(shot(run), QRect(80, 12, 155, 10), QColor(132, 203, 255)));
        run.notify(NOTIFY_PLAYING, 0);
        QVERIFY(run.window->display().statusText().isEmpty());
    }
};

QTEST_MAIN(DisplayTest)
#include "display_test.moc"
