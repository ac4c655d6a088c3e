// The shuffled order (every line once per round, back through what was
// played, following lines that come, go and move), the list filter and the
// output volume's percent, step and mute.
#include "app/playback/output_volume.h"
#include "app/playlist/list_filter.h"
#include "app/playlist/shuffle_order.h"

#include "platform/wave_out.h"

#include <QTest>

#include <algorithm>
#include <numeric>
#include <set>

namespace {

// The rest of the round, in the order it plays.
std::vector<int> drain(ShuffleOrder& order) {
    // next() moves the order forward and returns -1 once the round is used up, so the caller's
    // order is left standing on the last line played.
    std::vector<int> lines;
    for (int line = order.next(); line >= 0; line = order.next())
        lines.push_back(line);
    return lines;
}

} // namespace

class ShuffleFilterTest : public QObject {
    Q_OBJECT

private slots:
    void everyLineOncePerRound();
    void roundsDiffer();
    void previousGoesBackThroughThePlayed();
    void chosenLineJoinsTheRound();
    void followsTheList();
    void emptyList();
    void filter_data();
    void filter();
    void volumePercent();
    void muteKeepsTheLevel();
};

// The line given to newRound() counts as played already, so next() leaves it out and the test adds
// it back. With 7 lines in round 2, drain() gives the six lines other than 2; with 2 added and
// sorted they must be 0 to 6, which shows up both gaps and repeats.
void ShuffleFilterTest::everyLineOncePerRound() {
    for (int count : {1, 2, 7, 100}) {
        ShuffleOrder order(static_cast<uint32_t>(count));
        for (int round = 0; round < 3; ++round) {
            order.newRound(count, round % count);
            std::vector<int> lines = drain(order);
            lines.push_back(round % count);
            std::sort(lines.begin(), lines.end());
            std::vector<int> all(static_cast<size_t>(count));
            std::iota(all.begin(), all.end(), 0);
            QCOMPARE(lines, all);
        }
    }
}

void ShuffleFilterTest::roundsDiffer() {
    ShuffleOrder order(7);
    std::set<std::vector<int>> rounds;
    for (int round = 0; round < 5; ++round) {
        // -1 names no first line. The set drops equal sequences, so its size reaches 5 just when
        // no two rounds played alike.
        order.newRound(20, -1);
        rounds.insert(drain(order));
    }
    QCOMPARE(rounds.size(), size_t{5});
}

void ShuffleFilterTest::previousGoesBackThroughThePlayed() {
    ShuffleOrder order(3);
    order.newRound(10, 4);
    const int second = order.next();
    const int third = order.next();
    QCOMPARE(order.previous(), second);
    QCOMPARE(order.previous(), 4);
    QCOMPARE(order.previous(), -1); // the round's first
    QCOMPARE(order.current(), 4);
    // Going forward again replays the same order.
    QCOMPARE(order.next(), second);
    QCOMPARE(order.next(), third);
    // Three of the ten lines are played. Going back and forward again uses up no further ones.
    QCOMPARE(order.remaining(), 7);
}

void ShuffleFilterTest::chosenLineJoinsTheRound() {
    ShuffleOrder order(5);
    order.newRound(6, 0);
    order.playing(5); // double-clicked
    QCOMPARE(order.current(), 5);
    QCOMPARE(order.remaining(), 4);
    std::vector<int> rest = drain(order);
    QVERIFY(std::find(rest.begin(), rest.end(), 5) == rest.end());
    order.playing(0); // played already this round: plays again, the round stays over
    QCOMPARE(order.current(), 0);
    QCOMPARE(order.next(), -1);
}

void ShuffleFilterTest::followsTheList() {
    ShuffleOrder order(9);
    order.newRound(5, 2);
    order.inserted(0, 2); // two lines before: the current line is now 4
    QCOMPARE(order.current(), 4);
    QCOMPARE(order.remaining(), 6);
    order.removed(5, 2); // lines 5 and 6 go
    QCOMPARE(order.remaining(), 4);
    order.moved(4, 0);
    QCOMPARE(order.current(), 0);
    std::vector<int> rest = drain(order);
    std::sort(rest.begin(), rest.end());
    QCOMPARE(rest, (std::vector<int>{1, 2, 3, 4}));
    const int last = order.current();
    order.removed(0, 1); // a line before the current one
    QCOMPARE(order.current(), last - 1);
}

void ShuffleFilterTest::emptyList() {
    ShuffleOrder order;
    order.newRound(0, 0);
    QCOMPARE(order.current(), -1);
    QCOMPARE(order.next(), -1);
    QCOMPARE(order.previous(), -1);
}

// Each row is tried on the same title and file name. Every word must occur in one of the two:
// "green 0042" takes one from each, while "green blue" fails on its second word.
void ShuffleFilterTest::filter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("spaces only") << QStringLiteral("   ") << true;
    QTest::newRow("title, other case") << QStringLiteral("GREEN") << true;
    QTest::newRow("file name") << QStringLiteral("sleeves.mid") << true;
    QTest::newRow("words in both") << QStringLiteral("green 0042") << true;
    QTest::newRow("one word missing") << QStringLiteral("green blue") << false;
    QTest::newRow("nowhere") << QStringLiteral("fair") << false;
    QTest::newRow("kana") << QStringLiteral("さくら") << true;
}

void ShuffleFilterTest::filter() {
    QFETCH(QString, text);
    QFETCH(bool, matches);
    const ListFilter filter(text);
    QCOMPARE(
        filter.matches(QStringLiteral("Greensleeves さくら"), QStringLiteral("0042 sleeves.mid")),
        matches);
    QCOMPARE(filter.isEmpty(), text.trimmed().isEmpty());
}

void ShuffleFilterTest::volumePercent() {
    QCOMPARE(VolumeOfPercent(100), 0xFFFFFFFFu);
    QCOMPARE(VolumeOfPercent(0), 0u);
    QCOMPARE(VolumeOfPercent(150), 0xFFFFFFFFu);
    QCOMPARE(VolumeOfPercent(-3), 0u);
    // Rounding must not drift: each whole percent has to survive the way to a volume and back.
    for (int percent = 0; percent <= 100; ++percent)
        QCOMPARE(PercentOfVolume(VolumeOfPercent(percent)), percent);
    QCOMPARE(PercentOfVolume(0x0000FFFFu), 100); // the louder channel counts
}

void ShuffleFilterTest::muteKeepsTheLevel() {
    OutputVolume volume;
    QList<std::pair<int, bool>> changes;
    connect(&volume, &OutputVolume::changed, this, [&](int percent, bool muted) {
        changes.append({percent, muted});
    });
    volume.setPercent(40);
    volume.setMuted(true);
    QCOMPARE(platform::wave_out_get_volume(), 0u);
    QCOMPARE(volume.percent(), 40); // what the slider keeps showing
    volume.setMuted(false);
    QCOMPARE(platform::wave_out_get_volume(), VolumeOfPercent(40));
    volume.setMuted(true);
    // At 40 percent a channel stands near 26214 of 65535. Adding 1092 gives 27306, or 41.67
    // percent, which is reported as 42 below.
    volume.step(1092); // a key while muted: unmuted, one step above the kept level
    QVERIFY(!volume.muted());
    QCOMPARE(platform::wave_out_get_volume(), SteppedVolume(VolumeOfPercent(40), 1092));
    QCOMPARE(changes.first(), std::make_pair(40, false));
    QCOMPARE(changes.at(1), std::make_pair(40, true));
    QCOMPARE(changes.last(), std::make_pair(42, false));
}

// These tests open no window, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(ShuffleFilterTest)
#include "shuffle_filter_test.moc"
