// The player's settings file: the values of one group, typed as the registry
// typed them: DWORD numbers and SZ texts (the BINARY "ConfigFile" is kept as
// text too, so the file stays readable).
#pragma once

#include <QLatin1StringView>
#include <QSettings>
#include <QString>

#include <cstdint>
#include <optional>

class SettingsStore {
public:
    // $XDG_CONFIG_HOME/Veltrano/Quaverly.conf, read afresh at every call.
    static QString defaultFile();

    explicit SettingsStore(const QString& file = defaultFile());

    // False when the file exists but cannot be read or parsed.
    bool isOpen() const;

    // A DWORD value; none when it is missing or not a 32-bit decimal number
    // (negative numbers are taken as their 32-bit pattern).
    std::optional<uint32_t> dword(QLatin1StringView name) const;
    // A text value; none when it is missing or needs more than `capacity`
    // UTF-16 units with its terminator.
    std::optional<QString> text(QLatin1StringView name, qsizetype capacity) const;

    void setDword(QLatin1StringView name, uint32_t value);
    void setText(QLatin1StringView name, const QString& value);

    // Writes the changes. QSettings writes a temporary file and renames it
    // over the old one, so a crash never leaves half a settings file.
    void sync();

private:
    QSettings settings_;
};
