// How long the player leaves the speakers silent when it changes songs:
// Next while a song sounds, and Repeat All at the end of a song. The real
// player plays through the private sound server of with_sound_server.sh at
// the default 4 buffers and 22050 Hz; a recording of the sink's monitor
// shows when each song sounded. The figures are printed for the record;
// the test asserts only that the next song arrives.
#include "player_run.h"

#include "app/controller.h"
#include "app/input/commands.h"
#include "app/playlist/playlist_view.h"
#include "settings/player_settings.h"
#include "sink_recorder.h"
#include "smf_builder.h"
#include "sound_analysis.h"
#include "wav_reader.h"

#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int RATE = test::SinkRecorder::RATE;
constexpr std::size_t WINDOW = RATE / 200; // 5 ms
constexpr double THRESHOLD = 0.005;

// One note held for `seconds` (192 ticks a second).
QByteArray heldNote(int note, double seconds) {
    test::Track track;
    track.tempo(0, 500000).program(0, 0, 0).note_on(0, 0, note, 110);
    track.note_off(static_cast<uint32_t>(seconds * 192), 0, note).end();
    return QByteArray::fromStdString(test::smf(0, 96, {track}));
}

double secondsSince(Clock::time_point start, Clock::time_point then) {
    return std::chrono::duration<double>(then - start).count();
}

// Opens songs A and B (held notes of `first` and `second` seconds) and
// starts recording the sink into `name` in the run's folder.
std::unique_ptr<test::SinkRecorder> openAndRecord(PlayerRun& run, double first, double second,
                                                  const QString& name) {
    run.open({run.file(QStringLiteral("a.mid"), heldNote(57, first)),
              run.file(QStringLiteral("b.mid"), heldNote(69, second))});
    return std::make_unique<test::SinkRecorder>(
        qEnvironmentVariable("QUAVERLY_SINK").toStdString() + ".monitor",
        run.home.filePath(name).toStdString());
}

struct Recording {
    std::vector<test::Span> spans;
    // The first sound that starts at or after `seconds` into the recording.
    std::optional<test::Span> firstFrom(double seconds) const {
        for (const test::Span& span : spans)
            if (span.from >= static_cast<std::size_t>(seconds * RATE)) return span;
        return std::nullopt;
    }
};

std::optional<Recording> analyse(const QString& file) {
    const auto wav = test::read_wav(file.toStdString());
    if (!wav) return std::nullopt;
    const test::Channel channel = test::first_channel(wav->samples_16(), wav->channels, RATE);
    return Recording{test::sounding_spans(channel, WINDOW, THRESHOLD)};
}

} // namespace

class SongChangeSoundTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (qEnvironmentVariableIsEmpty("QUAVERLY_SINK"))
            QSKIP("needs the sound server of with_sound_server.sh");
        // The player gets a runtime folder of its own; the server stays where it is.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            qputenv("PULSE_SERVER", "unix:" + qgetenv("XDG_RUNTIME_DIR") + "/pulse/native");
    }

    // Next while a held note sounds: the silence between the two songs, and
    // from the command to the next song's first sound (the recording's
    // clock starts when the recorder starts, so this reads a little short).
    void nextWhileASongSounds() {
        PlayerRun run;
        run.start();
        const QString file = run.home.filePath(QStringLiteral("next.wav"));
        const auto recorder = openAndRecord(run, 8, 4, QStringLiteral("next.wav"));
        QVERIFY(recorder->started());
        const Clock::time_point recordingStart = Clock::now();
        QTest::qWait(300);
        run.window->controller().PlayEntry(0);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));
        QTest::qWait(1500);
        const Clock::time_point next = Clock::now();
        run.window->command(ID_NEXT);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing() && run.current() == 1; }));
        QTest::qWait(1500);
        QVERIFY(recorder->stop());

        const auto wav = test::read_wav(file.toStdString());
        QVERIFY(wav.has_value());
        const test::Channel channel = test::first_channel(wav->samples_16(), wav->channels, RATE);
        const double command = secondsSince(recordingStart, next);
        // The old song fades out and the next one may follow at once, with
        // no silence between: the next song is where its own pitch begins
        // (an octave above the first's), scanned in steps of 1 ms, which
        // also count the silent milliseconds.
        const std::size_t tenth = RATE / 10, step = RATE / 1000;
        const std::size_t from = static_cast<std::size_t>(command * RATE);
        QVERIFY(channel.values.size() > from + 2 * tenth);
        const double nextPitch =
            test::pitch(channel, channel.values.size() - 6 * tenth, channel.values.size() - tenth);
        std::optional<std::size_t> nextSong;
        std::size_t silent = 0;
        for (std::size_t at = from; at + tenth <= channel.values.size(); at += step) {
            if (test::level(channel, at, at + step) < THRESHOLD) ++silent;
            if (test::level(channel, at, at + tenth) > 2 * THRESHOLD &&
                std::abs(test::pitch(channel, at, at + tenth) - nextPitch) < 0.01 * nextPitch) {
                nextSong = at;
                break;
            }
        }
        QVERIFY2(nextSong.has_value(), "the next song never sounded");
        const double toSound = double(*nextSong) / RATE - command;
        std::printf("song change by Next: silence %.0f ms, command to next sound %.0f ms\n",
                    double(silent), toSound * 1000);
    }

    // Repeat All: the end of one song to the first sound of the next. The
    // engine's 2-s tail after the last note is part of the first song.
    void repeatAllAtTheEndOfASong() {
        PlayerRun run;
        run.start();
        run.app->settings.Repeat = RepeatAll;
        const QString file = run.home.filePath(QStringLiteral("repeat.wav"));
        const auto recorder = openAndRecord(run, 1, 2, QStringLiteral("repeat.wav"));
        QVERIFY(recorder->started());
        QTest::qWait(300);
        run.window->controller().PlayEntry(0);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing() && run.current() == 1; }));
        QTest::qWait(1500);
        QVERIFY(recorder->stop());

        const auto recording = analyse(file);
        QVERIFY(recording && recording->spans.size() >= 2);
        const test::Span& first = recording->spans.front();
        const auto second = recording->firstFrom(double(first.to) / RATE + 0.001);
        QVERIFY2(second.has_value(), "the next song never sounded");
        std::printf("song change by Repeat All: silence %.0f ms (the 2-s tail included)\n",
                    double(second->from - first.to) / RATE * 1000);
    }
};

QTEST_MAIN(SongChangeSoundTest)
#include "song_change_sound_test.moc"
