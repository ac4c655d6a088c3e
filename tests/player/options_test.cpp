// The options dialog: filled from the engine, applied field by field.
#include "player_run.h"

#include "app/input/commands.h"
#include "settings/options_dialog.h"

#include "korvsynth.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// The name must be the object name of a QLineEdit somewhere below the dialog: findChild() gives
// null when none matches, and the result is dereferenced at once.
QLineEdit& field(const QDialog& dialog, const char* name) {
    return *dialog.findChild<QLineEdit*>(QLatin1StringView(name));
}

QComboBox& rates(const QDialog& dialog) {
    return *dialog.findChild<QComboBox*>(QStringLiteral("Rate"));
}

} // namespace

class OptionsTest : public QObject {
    Q_OBJECT

private slots:
    // The run starts with the engine's defaults: 4 buffers, 32 voices, volume 70.
    void numbersOutOfRangeKeepTheirSettings_data() {
        QTest::addColumn<QByteArrayList>("typed"); // Buffers, Voices, Volume
        // In the same order as typed, as the engine reports them afterwards; 4, 32 or 70 here
        // means that the typed value was refused.
        QTest::addColumn<QList<int>>("applied");
        // Each value lies one step outside its limit: the rows below show 1 buffer, 2 voices and
        // volume 800 being accepted.
        QTest::newRow("below") << QByteArrayList{"0", "1", "801"} << QList<int>{4, 32, 70};
        QTest::newRow("above, emptied volume reads as 0")
            << QByteArrayList{"33", "129", ""} << QList<int>{4, 32, 0};
        QTest::newRow("limits") << QByteArrayList{"32", "2", "800"} << QList<int>{32, 2, 800};
        QTest::newRow("most voices") << QByteArrayList{"1", "128", "0"} << QList<int>{1, 128, 0};
        // 4294967298 is 2^32 + 2 and 4294967296 is 2^32. Cut to 32 bits they would become 2 voices
        // and volume 0, both allowed, so this row catches a conversion that wraps.
        QTest::newRow("beyond any number")
            << QByteArrayList{"99999999999", "4294967298", "4294967296"} << QList<int>{4, 32, 70};
    }

    void numbersOutOfRangeKeepTheirSettings() {
        QFETCH(QByteArrayList, typed);
        QFETCH(QList<int>, applied);
        PlayerRun run;
        run.start();
        OptionsDialog dialog(run.window.get());
        QCOMPARE(field(dialog, "Buffers").text(), QStringLiteral("4"));
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("Stereo"))->isChecked());
        field(dialog, "Buffers").setText(QString::fromLatin1(typed[0]));
        field(dialog, "Voices").setText(QString::fromLatin1(typed[1]));
        field(dialog, "Volume").setText(QString::fromLatin1(typed[2]));
        // The first entry is 8000, which the Rate check below relies on.
        rates(dialog).setCurrentIndex(0);
        dialog.findChild<QCheckBox*>(QStringLiteral("Stereo"))->setChecked(false);
        dialog.findChild<QCheckBox*>(QStringLiteral("ReverbEnabled"))->setChecked(true);
        dialog.accept();

        const EngineConfig config = engineConfig();
        // The volume has its own call and is not read from EngineConfig. The extra parentheses
        // keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE((QList<int>{config.Buffers, config.Voices, korv_get_volume()}), applied);
        QCOMPARE(config.Rate, 8000); // the other fields still apply
        QCOMPARE(config.Stereo, 0);
        QCOMPARE(config.ReverbEnabled, 1);
    }

    void theRestOfTheConfigurationSurvives() {
        PlayerRun run;
        run.start();
        EngineConfig config = engineConfig();
        config.Rate = 48000;
        config.ThreadPriority = 5;
        config.ReverbDelay = 200;
        config.ReverbRate = 33;
        config.SurroundRate = 77;
        // This must come before the dialogs are made, because a dialog takes its fields from the
        // engine when it is constructed.
        QCOMPARE(korv_set_configuration(&config), 0);

        OptionsDialog cancelled(run.window.get());
        field(cancelled, "Voices").setText(QStringLiteral("20"));
        cancelled.reject();
        QCOMPARE(engineConfig().Voices, 32);

        OptionsDialog dialog(run.window.get());
        QCOMPARE(rates(dialog).currentText(), QStringLiteral("44100")); // 48000 is not offered
        QCOMPARE(field(dialog, "ConfigFile").text(), QString::fromUtf16(config.ConfigFile));
        dialog.accept();
        const EngineConfig after = engineConfig();
        // Confirming applies the rate shown, not the one the engine had, so even an untouched
        // dialog moves it from 48000 to 44100.
        QCOMPARE(after.Rate, 44100);
        QCOMPARE((QList<int>{after.ThreadPriority, after.ReverbDelay, after.ReverbRate,
                             after.SurroundRate}),
                 (QList<int>{5, 200, 33, 77}));
        QCOMPARE(QString::fromUtf16(after.ConfigFile), QString::fromUtf16(config.ConfigFile));
    }

    // The song is stopped before the dialog shows, so what is confirmed at
    // once still reaches the engine; its end does not advance the list.
    void openingWhilePlayingStopsTheSong() {
        PlayerRun run;
        run.start();
        // Sixty seconds outlast the 30-second wait in handles(), so the end seen below comes from
        // the stop and not from the song running out.
        run.open({run.song(QStringLiteral("a.mid"), "A", 60),
                  run.song(QStringLiteral("b.mid"), "B", 60)});
        run.window->command(ID_PLAY_PAUSE);
        QVERIFY(PlayerRun::waitUntil([&] { return run.playing(); }));

        // No status the run's helpers know (0, 1, 2), so the check fails if the dialog never
        // shows.
        int statusShown = -1;
        // Set up before the command, which does not return until the dialog closes; the poll timer
        // fires inside the dialog's own event loop.
        onModal<OptionsDialog>([&](OptionsDialog& dialog) {
            statusShown = korv_get_status();
            field(dialog, "Voices").setText(QStringLiteral("20"));
            dialog.accept();
        });
        QVERIFY(run.handles(NOTIFY_ENDED, [&] { run.window->command(ID_OPTIONS); }));
        QCOMPARE(statusShown, 0);
        QCOMPARE(engineConfig().Voices, 20);
        QVERIFY(run.stopped());
        // An end that advanced the list would have made b.mid, index 1, current.
        QCOMPARE(run.current(), 0);
    }
};

QTEST_MAIN(OptionsTest)
#include "options_test.moc"
