/*
 * Carries settings between three places: the engine's live configuration, the player's own record
 * and the settings file. Loading starts from what the engine reports, lays the stored values over
 * it and hands the result back, so a value absent from the file keeps the engine's own. Saving
 * goes the other way and asks the engine for its current configuration and volume instead of
 * keeping a copy here. One table of names and fields drives both directions for the engine's
 * numbers, while the window's state has its own pair of helpers. The engine must be initialised
 * before loading and still be up when saving.
 */
#include "settings/player_settings.h"

#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "settings/utf16.h"

#include "korvsynth.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// Capacities in UTF-16 units with the terminator: EngineConfig's ConfigFile,
// and for a folder the longest path the system takes (PATH_MAX bytes).
constexpr qsizetype CONFIG_FILE_UNITS = std::size(EngineConfig{}.ConfigFile);
constexpr qsizetype LAST_FOLDER_UNITS = 4096;
constexpr int32_t DEFAULT_VOLUME = 70;

// Ties a stored name to a field of EngineConfig through a member pointer, so loading and saving
// loop over the same table. A field added there is both read and written; one left out is neither.
struct EngineValue {
    QLatin1StringView name;
    int32_t EngineConfig::*field;
};

// The fourteen engine values, in the order they are read and written.
constexpr std::array<EngineValue, 14> ENGINE_VALUES{{
    {MidiSettings::kRate, &EngineConfig::Rate},
    {MidiSettings::kBuffers, &EngineConfig::Buffers},
    {MidiSettings::kVoices, &EngineConfig::Voices},
    {MidiSettings::kStereo, &EngineConfig::Stereo},
    {MidiSettings::kPan, &EngineConfig::Pan},
    {MidiSettings::kAntialiasing, &EngineConfig::Antialiasing},
    {MidiSettings::kFreeInstrum, &EngineConfig::FreeInstrum},
    {MidiSettings::k16Bits, &EngineConfig::_16Bits},
    {MidiSettings::kThreadPriority, &EngineConfig::ThreadPriority},
    {MidiSettings::kReverbEnabled, &EngineConfig::ReverbEnabled},
    {MidiSettings::kReverbDelay, &EngineConfig::ReverbDelay},
    {MidiSettings::kReverbRate, &EngineConfig::ReverbRate},
    {MidiSettings::kSurroundEnabled, &EngineConfig::SurroundEnabled},
    {MidiSettings::kSurroundRate, &EngineConfig::SurroundRate},
}};

// A missing or unreadable value leaves the field as it was.
void readDword(const SettingsStore& store, QLatin1StringView name, int32_t& field) {
    if (const auto value = store.dword(name)) field = static_cast<int32_t>(*value);
}

// A negative number is stored as its unsigned 32-bit pattern: a CurrentEntry of -1 is written as
// 4294967295, and the cast in readDword turns that back into -1.
void writeDword(SettingsStore& store, QLatin1StringView name, int32_t value) {
    store.setDword(name, static_cast<uint32_t>(value));
}

// A missing name, or one too long for the array with its terminator, leaves the engine's current
// name in place; it is not cut to fit.
void readConfigFile(const SettingsStore& store, EngineConfig& config) {
    const auto text = store.text(MidiSettings::kConfigFile, CONFIG_FILE_UNITS);
    if (!text) return;
    // Cleared first, so that nothing of a longer former name remains behind the new one.
    std::fill(std::begin(config.ConfigFile), std::end(config.ConfigFile), u'\0');
    platform::copy_to_buffer(
        std::u16string_view(utf16(*text), static_cast<std::size_t>(text->size())),
        config.ConfigFile, std::size(config.ConfigFile));
}

QString configFileText(const EngineConfig& config) {
    // The search for the end is given the array's size, and the conversion gets an explicit length
    // instead of looking for a terminator itself.
    const std::size_t length =
        platform::utf16_length(config.ConfigFile, std::size(config.ConfigFile));
    return QString::fromUtf16(config.ConfigFile, static_cast<qsizetype>(length));
}

// Texts of any length the file holds; a bad one is only a lost window state.
constexpr qsizetype ANY_LENGTH = 1 << 20;

void readWindowState(const SettingsStore& store, PlayerSettings& settings) {
    readDword(store, MidiSettings::kShuffle, settings.Shuffle);
    readDword(store, MidiSettings::kShowLyrics, settings.ShowLyrics);
    readDword(store, MidiSettings::kNotify, settings.Notify);
    readDword(store, MidiSettings::kCurrentEntry, settings.CurrentEntry);
    // A missing geometry keeps what the record holds, whereas the column widths below are emptied
    // first and end up empty when none are stored.
    if (const auto geometry = store.text(MidiSettings::kWindowGeometry, ANY_LENGTH))
        settings.WindowGeometry = QByteArray::fromBase64(geometry->toLatin1());
    settings.ColumnWidths.clear();
    const QString widths = store.text(MidiSettings::kColumnWidths, ANY_LENGTH).value_or(QString());
    // Parts that are no number convert to 0 and are dropped with zero and negative widths:
    // "120,,x,80" gives 120 and 80.
    for (const QString& width : widths.split(u',', Qt::SkipEmptyParts))
        if (const int pixels = width.toInt(); pixels > 0) settings.ColumnWidths << pixels;
}

void writeWindowState(SettingsStore& store, const PlayerSettings& settings) {
    writeDword(store, MidiSettings::kShuffle, settings.Shuffle);
    writeDword(store, MidiSettings::kShowLyrics, settings.ShowLyrics);
    writeDword(store, MidiSettings::kNotify, settings.Notify);
    writeDword(store, MidiSettings::kCurrentEntry, settings.CurrentEntry);
    store.setText(MidiSettings::kWindowGeometry,
                  QString::fromLatin1(settings.WindowGeometry.toBase64()));
    QStringList widths;
    for (int width : settings.ColumnWidths)
        widths << QString::number(width);
    store.setText(MidiSettings::kColumnWidths, widths.join(u','));
}

} // namespace

void LoadSettings(PlayerSettings& settings, const QString& file) {
    EngineConfig config{};
    korv_get_configuration(&config);
    int32_t volume = DEFAULT_VOLUME;
    const SettingsStore store(file);
    // With an unreadable file the reading is skipped, but the engine still gets its own
    // configuration back and the default volume of 70.
    if (store.isOpen()) {
        readConfigFile(store, config);
        for (const EngineValue& value : ENGINE_VALUES)
            readDword(store, value.name, config.*value.field);
        readDword(store, MidiSettings::kVolume, volume);
        readDword(store, MidiSettings::kRepeat, settings.Repeat);
        readDword(store, MidiSettings::kKeyCtrl, settings.KeyCtrl);
        readDword(store, MidiSettings::kSearchArchive, settings.SearchArchive);
        // Unlike the numbers above, a missing or overlong folder resets the field to empty.
        settings.LastFolder =
            store.text(MidiSettings::kLastFolder, LAST_FOLDER_UNITS).value_or(QString());
        readWindowState(store, settings);
    }
    korv_set_configuration(&config);
    // Volume is a field of EngineConfig too but is not in the table, so the stored volume is set
    // separately, after the configuration.
    korv_set_volume(volume);
}

void SaveSettings(const PlayerSettings& settings, const QString& file) {
    EngineConfig config{};
    korv_get_configuration(&config);
    SettingsStore store(file);
    // Leaves a file that could not be read or parsed as it is, at the price of losing this
    // session's changes.
    if (!store.isOpen()) return;
    store.setText(MidiSettings::kConfigFile, configFileText(config));
    for (const EngineValue& value : ENGINE_VALUES)
        writeDword(store, value.name, config.*value.field);
    writeDword(store, MidiSettings::kVolume, korv_get_volume());
    writeDword(store, MidiSettings::kRepeat, settings.Repeat);
    writeDword(store, MidiSettings::kKeyCtrl, settings.KeyCtrl);
    writeDword(store, MidiSettings::kSearchArchive, settings.SearchArchive);
    store.setText(MidiSettings::kLastFolder, settings.LastFolder);
    writeWindowState(store, settings);
    store.sync();
}

// Sets one value through a store of its own; the other values in the file stay as they are.
void WriteProgramPath(const QString& programPath, const QString& file) {
    SettingsStore store(file);
    if (!store.isOpen()) return;
    store.setText(MidiSettings::kPath, programPath);
    store.sync();
}
