// The lyrics pane: the line being sung with its sung part lit, the next line
// below, a font sized to the pane; in the window, opened by a karaoke song,
// hidden for a song without words, its toggle kept with the settings.
#include "player_run.h"

#include "app/display/lyrics_pane.h"
#include "app/input/command_states.h"
#include "app/input/commands.h"

#include "smf_builder.h"

#include <QTest>

namespace {

SongLyrics twinkle() {
    SongLyrics lyrics;
    const char* words[] = {"Twin", "kle ", "twin", "kle ", "lit", "tle ", "star"};
    for (int i = 0; i < 7; ++i)
        lyrics.syllables.append({i * 11025, i == 4, false, QString::fromLatin1(words[i])});
    return lyrics;
}

// Pixels of the pane by what they show: the sung colour, the white still to
// be sung, the grey of the next line (antialiased edges count by their hue).
struct Seen {
    int sungRight = -1;     // rightmost x of the sung colour
    int toSingLeft = 10000; // leftmost x of white
    int sung = 0, toSing = 0, nextLine = 0;
    int top = 10000, bottom = -1; // rows with text in the upper half
};

Seen look(LyricsPane& pane) {
    const QImage image = pane.grab().toImage();
    Seen seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.value() < 96) continue;
            const bool upper = y < image.height() / 2;
            if (upper) seen.top = std::min(seen.top, y), seen.bottom = std::max(seen.bottom, y);
            if (upper && c.blue() - c.red() > 60) {
                ++seen.sung;
                seen.sungRight = std::max(seen.sungRight, x);
            } else if (upper && c.red() > 200 && c.blue() > 200) {
                ++seen.toSing;
                seen.toSingLeft = std::min(seen.toSingLeft, x);
            } else if (!upper && std::abs(c.red() - c.blue()) < 16) {
                ++seen.nextLine;
            }
        }
    return seen;
}

std::string karaokeSong() {
    test::Track header, words, music;
    header.meta(0, 1, "@KMIDI KARAOKE FILE").end();
    words.meta(0, 1, "@TTwinkle").meta(0, 1, "\\Twin").meta(240, 1, "kle ").meta(240, 1, "star");
    words.end();
    music.note_on(0, 0, 60, 100).note_off(960, 0, 60).end();
    return test::smf(1, 240, {header, words, music});
}

} // namespace

class LyricsTest : public QObject {
    Q_OBJECT

private slots:
    void thePaneLightsTheSungPartOfTheCurrentLine() {
        LyricsPane pane(nullptr);
        pane.resize(380, LyricsPane::HEIGHT);
        pane.setLyrics(twinkle());
        Seen before = look(pane);
        QCOMPARE(before.sung, 0);
        QVERIFY(before.toSing > 0);
        QVERIFY(before.nextLine > 0); // "little star" below

        pane.setHeard(2); // "Twin", "kle " heard
        const Seen part = look(pane);
        QVERIFY(part.sung > 0);
        QVERIFY(part.toSing > 0);
        QVERIFY2(part.sungRight < part.toSingLeft, "sung on the left, the rest on the right");

        pane.setHeard(4);
        const Seen whole = look(pane);
        QVERIFY(whole.sung > part.sung);
        QCOMPARE(whole.toSing, 0);

        pane.setHeard(5); // the second line is sung now, with none below it
        QCOMPARE(pane.currentLine(), 1);
        QCOMPARE(look(pane).nextLine, 0);

        pane.setHeard(1); // back with a rewind
        QCOMPARE(pane.currentLine(), 0);
        QVERIFY(look(pane).sung < part.sung);
    }

    void theFontFitsThePane() {
        LyricsPane pane(nullptr);
        SongLyrics lyrics = twinkle();
        lyrics.syllables[0].text = QStringLiteral("A rather long line for the pane ");
        pane.setLyrics(lyrics);
        pane.resize(600, LyricsPane::HEIGHT);
        const Seen wide = look(pane);
        pane.resize(200, LyricsPane::HEIGHT);
        const QImage narrow = pane.grab().toImage();
        const Seen small = look(pane);
        QVERIFY2(small.bottom - small.top < wide.bottom - wide.top, "smaller in a narrow pane");
        for (int y = 0; y < narrow.height(); ++y) // the text is not cut at the edges
            QVERIFY(narrow.pixelColor(0, y).value() < 96 &&
                    narrow.pixelColor(narrow.width() - 1, y).value() < 96);
    }

    void aKaraokeSongOpensThePaneAndASongWithoutWordsHidesIt() {
        PlayerRun run;
        run.start();
        run.window->resize(380, 500);
        run.window->show();
        QCOMPARE(run.app->settings.ShowLyrics, 0);
        const QString kar =
            run.file(QStringLiteral("twinkle.kar"), QByteArray::fromStdString(karaokeSong()));
        const QString plain = run.song(QStringLiteral("plain.mid"), "Plain", 2);
        run.open({kar, plain});
        LyricsPane& pane = run.window->lyricsPane();
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(run.waitUntil([&] { return pane.isVisible() && pane.heard() >= 1; }));
        QCOMPARE(run.app->settings.ShowLyrics, 1);
        QVERIFY(run.window->commands().action(ID_LYRICS)->isChecked());
        QCOMPARE(pane.lyrics().text(), u"Twinkle star");
        QVERIFY(look(pane).sung > 0);
        // The words wait while the song is paused.
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(run.waitUntil([&] { return run.paused(); }));
        const int heard = pane.heard();
        QTest::qWait(700);
        QCOMPARE(pane.heard(), heard);
        run.window->command(ID_PLAY_PAUSE);

        QVERIFY(run.waitUntil([&] { return pane.heard() == 3; }));
        QVERIFY(run.waitUntil([&] { return run.current() == 1 && run.playing(); }));
        QVERIFY(!pane.isVisible());
        QVERIFY(pane.lyrics().isEmpty());

        run.window->command(ID_LYRICS); // off, and kept so
        QCOMPARE(run.app->settings.ShowLyrics, 0);
        run.window->command(ID_STOP);
        run.stop();
        QVERIFY(readAll(run.settingsFile()).contains("ShowLyrics=0"));
    }
};

QTEST_MAIN(LyricsTest)
#include "lyrics_test.moc"
