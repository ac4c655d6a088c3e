/*
 * Wraps a QSettings object in INI format and gives typed access to one group of it. Reads return
 * nothing for a value that is missing or does not fit, leaving the fallback to the caller. Writes
 * change the values in memory until they are synced.
 */
#include "settings/settings_store.h"

#include "settings/settings_keys.h"

#include <QStandardPaths>

#include <limits>

QString SettingsStore::defaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1StringView("/Veltrano/Quaverly.conf");
}

SettingsStore::SettingsStore(const QString& file) : settings_(file, QSettings::IniFormat) {
    // The group stays open for the object's lifetime, so the names passed later are relative to
    // it.
    settings_.beginGroup(MidiSettings::kGroup);
}

bool SettingsStore::isOpen() const {
    return settings_.status() == QSettings::NoError;
}

std::optional<uint32_t> SettingsStore::dword(QLatin1StringView name) const {
    const QVariant value = settings_.value(name);
    if (!value.isValid()) return std::nullopt;
    bool ok = false;
    // Parsed as 64 bits so both signed and unsigned 32-bit numbers can be range-tested: -1 becomes
    // 4294967295, while 4294967296 and "0x10" are refused.
    const qlonglong number = value.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(number);
}

std::optional<QString> SettingsStore::text(QLatin1StringView name, qsizetype capacity) const {
    const QVariant value = settings_.value(name);
    if (!value.isValid()) return std::nullopt;
    QString text = value.toString();
    // The 1 is the terminator: a capacity of 4096 takes at most 4095 units.
    if (text.size() + 1 > capacity) return std::nullopt;
    return text;
}

void SettingsStore::setDword(QLatin1StringView name, uint32_t value) {
    settings_.setValue(name, static_cast<qulonglong>(value));
}

void SettingsStore::setText(QLatin1StringView name, const QString& value) {
    settings_.setValue(name, value);
}

void SettingsStore::sync() {
    settings_.sync();
}
