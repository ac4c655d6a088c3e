// Settings: read once before the window exists, written once at exit.
#include "player_run.h"

#include "settings/settings_keys.h"

#include "korvsynth.h"

#include <QSettings>
#include <QTest>

namespace {

// The group stays open on the returned object, so callers use bare key names and childKeys() lists
// that group alone. A QSettings can't be copied, hence the pointer.
std::unique_ptr<QSettings> stored(const QString& file) {
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    settings->beginGroup(MidiSettings::kGroup);
    return settings;
}

// Fills the file before a PlayerApp reads it. The local QSettings writes its changes out when it
// is destroyed at the end of this function, so an app built afterwards on the same path finds
// them.
void store(const QString& file, const QList<std::pair<QLatin1StringView, QVariant>>& values) {
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(MidiSettings::kGroup);
    for (const auto& [name, value] : values)
        settings.setValue(name, value);
}

// fromUtf16 gets no length here and reads up to the terminating zero, so ConfigFile has to be
// zero-terminated.
QString configFile(const EngineConfig& config) {
    return QString::fromUtf16(config.ConfigFile);
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartKeepsDefaultsAndWritesEveryValue() {
        PlayerRun run;
        // The constructor alone has to set up the engine: run.start() is not called, and the
        // checks below read the engine straight afterwards.
        run.app = std::make_unique<PlayerApp>(run.settingsFile());
        const EngineConfig config = engineConfig();
        QCOMPARE(config.Rate, 22050);
        QCOMPARE(config.Voices, 32);
        QCOMPARE(korv_get_volume(), 70);
        QCOMPARE(run.app->settings.Repeat, 0);
        QVERIFY(run.app->settings.LastFolder.isEmpty());
        // Destroying the app writes the file, so this has to come before stored() opens it.
        // run.app is null from here on, while config is a separate copy and stays usable.
        run.app.reset();

        // In the order QStringList::sort() gives, by character code with digits before letters,
        // because the lists are compared position by position. A setting added to the app needs
        // its key here at its sorted place, or the comparison fails.
        const QStringList expected{QStringLiteral("16Bits"),
                                   QStringLiteral("Antialiasing"),
                                   QStringLiteral("Buffers"),
                                   QStringLiteral("ColumnWidths"),
                                   QStringLiteral("ConfigFile"),
                                   QStringLiteral("CurrentEntry"),
                                   QStringLiteral("FreeInstrum"),
                                   QStringLiteral("KeyCtrl"),
                                   QStringLiteral("LastFolder"),
                                   QStringLiteral("Notify"),
                                   QStringLiteral("Pan"),
                                   QStringLiteral("Rate"),
                                   QStringLiteral("Repeat"),
                                   QStringLiteral("ReverbDelay"),
                                   QStringLiteral("ReverbEnabled"),
                                   QStringLiteral("ReverbRate"),
                                   QStringLiteral("SearchArchive"),
                                   QStringLiteral("ShowLyrics"),
                                   QStringLiteral("Shuffle"),
                                   QStringLiteral("Stereo"),
                                   QStringLiteral("SurroundEnabled"),
                                   QStringLiteral("SurroundRate"),
                                   QStringLiteral("ThreadPriority"),
                                   QStringLiteral("Voices"),
                                   QStringLiteral("Volume"),
                                   QStringLiteral("WindowGeometry")};
        const auto written = stored(run.settingsFile());
        QStringList keys = written->childKeys();
        keys.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(written->value(MidiSettings::kRate).toInt(), 22050);
        QCOMPARE(written->value(MidiSettings::kVolume).toInt(), 70);
        QCOMPARE(written->value(MidiSettings::kConfigFile).toString(), configFile(config));
    }

    // Stored values reach the engine before any window exists; none is
    // range-tested, and one that cannot be read leaves its default.
    void storedValuesConfigureTheEngineAtStart() {
        PlayerRun run;
        // One slash and 254 letters make a path of 255 characters, which must come back from the
        // engine uncut.
        const QString longConfig = QStringLiteral("/") + QString(254, u'c');
        // Mixes values that must arrive as stored, such as a volume of 150, with a text where a
        // number belongs, which leaves Buffers at its default of 4, and a folder of 4096
        // characters, which is dropped for an empty one.
        store(run.settingsFile(), {{MidiSettings::kConfigFile, longConfig},
                                   {MidiSettings::kRate, 11025},
                                   {MidiSettings::kVoices, 24},
                                   {MidiSettings::kBuffers, QStringLiteral("many")},
                                   {MidiSettings::kReverbEnabled, 1},
                                   {MidiSettings::kVolume, 150},
                                   {MidiSettings::kRepeat, 7},
                                   {MidiSettings::kKeyCtrl, 1},
                                   {MidiSettings::kLastFolder, QString(4096, u'x')}});
        run.app = std::make_unique<PlayerApp>(run.settingsFile());
        const EngineConfig config = engineConfig();
        QCOMPARE(configFile(config), longConfig);
        QCOMPARE(config.Rate, 11025);
        QCOMPARE(config.Voices, 24);
        QCOMPARE(config.Buffers, 4);
        QCOMPARE(config.ReverbEnabled, 1);
        QCOMPARE(korv_get_volume(), 150);
        QCOMPARE(run.app->settings.Repeat, 7);
        QCOMPARE(run.app->settings.KeyCtrl, 1);
        QVERIFY(run.app->settings.LastFolder.isEmpty()); // longer than any path: cleared
    }

    void changesAreWrittenAtExitAndReadAtTheNextStart() {
        PlayerRun run;
        run.start();
        // Starting from the current configuration keeps the other fields as they were, since the
        // whole structure is handed back.
        EngineConfig config = engineConfig();
        config.Rate = 44100;
        config.SurroundEnabled = 1;
        QCOMPARE(korv_set_configuration(&config) == 1, false);
        korv_set_volume(120);
        run.app->settings.Repeat = 1;
        run.app->settings.SearchArchive = 1;
        const QString folder = QStringLiteral("/music/") + QString(300, u'm'); // any length kept
        run.app->settings.LastFolder = folder;
        run.app->settings.Shuffle = 1;
        run.app->settings.Notify = 1;
        // Stopping writes the changes out. It has to precede the next PlayerApp, which reads the
        // same file and would otherwise load the old values.
        run.stop();

        run.app = std::make_unique<PlayerApp>(run.settingsFile());
        QCOMPARE(engineConfig().Rate, 44100);
        QCOMPARE(engineConfig().SurroundEnabled, 1);
        QCOMPARE(korv_get_volume(), 120);
        QCOMPARE(run.app->settings.Repeat, 1);
        QCOMPARE(run.app->settings.SearchArchive, 1);
        QCOMPARE(run.app->settings.LastFolder, folder);
        QCOMPARE(run.app->settings.Shuffle, 1);
        QCOMPARE(run.app->settings.Notify, 1);
    }
};

// Makes a main() with the application object that the window from run.start() needs.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
