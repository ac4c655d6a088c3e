/*
 * Builds the text of two files from the program's path and the user's present mimeapps.list, then
 * writes them. AssociateMidiFiles drives it: the desktop entry is made and the old list read
 * before the first write, so a path that cannot be expressed or a list that cannot be read changes
 * nothing on disk. The entry is written before the list that names it.
 */
#include "settings/file_association.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QLatin1StringView DESKTOP_ID{"quaverly.desktop"};
constexpr QLatin1StringView MIDI_TYPE{"audio/midi"};
constexpr QLatin1StringView DEFAULTS_GROUP{"[Default Applications]"};

// Characters that, inside a quoted Exec argument, need a backslash before them.
constexpr QLatin1StringView QUOTE_RESERVED{"\"`$\\"};

// Where the build puts the program's icon, relative to the program's folder.
constexpr QLatin1StringView ICON_FROM_PROGRAM{QUAVERLY_ICON_FROM_PROGRAM};

// Newline, tab and carriage return pass because stringValue has escapes for them. The replacement
// character marks bytes lost in decoding, from which the real path cannot be rebuilt.
bool representable(const QString& text) {
    for (const QChar c : text) {
        if (c == QChar::ReplacementCharacter) return false;
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t' && c != u'\r') return false;
        if (c.unicode() == 0x7F) return false;
    }
    return true;
}

// The escapes of a string value; the backslash first, so that the escapes
// added after it stay single.
QString stringValue(const QString& text) {
    return QString(text)
        .replace(u'\\', QLatin1StringView("\\\\"))
        .replace(u'\n', QLatin1StringView("\\n"))
        .replace(u'\t', QLatin1StringView("\\t"))
        .replace(u'\r', QLatin1StringView("\\r"));
}

QString iconValue(const QString& programPath) {
    const QString installed =
        QDir::cleanPath(QFileInfo(programPath).path() + u'/' + ICON_FROM_PROGRAM);
    // An icon path that is missing or cannot be written falls back to a theme name, so it does not
    // prevent the entry as a bad program path does.
    return QFileInfo(installed).isFile() && representable(installed) ? stringValue(installed)
                                                                     : QStringLiteral("quaverly");
}

QByteArray keyOf(const QByteArray& line) {
    const qsizetype equals = line.indexOf('=');
    // A line without '=' gives an empty key, which matches nothing searched for. Trimming lets
    // "audio/midi = x" match too.
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
}

bool writeIfChanged(const QString& path, const QByteArray& content) {
    QFile existing(path);
    // Identical content counts as success without touching the file.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QSaveFile file(path);
    // The commit comes only after a complete write; otherwise the temporary file is discarded and
    // the old one stays.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

} // namespace

std::optional<QString> ExecArgument(const QString& programPath) {
    if (!representable(programPath)) return std::nullopt;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        // First of two layers of escaping, with stringValue the second. A '$' becomes "\$" here
        // and "\\$" in the file; a backslash becomes two here and four there; '%' is simply
        // doubled.
        if (QUOTE_RESERVED.contains(c)) quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    return stringValue(quoted + u'"');
}

std::optional<QByteArray> DesktopEntry(const QString& programPath) {
    const auto exec = ExecArgument(programPath);
    QFile source(QStringLiteral(":/quaverly/quaverly.desktop"));
    if (!exec || !source.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray entry;
    for (const QByteArray& line : source.readAll().split('\n')) {
        // Skips blank lines, including the empty piece after the last newline; each kept line gets
        // its own newline below.
        if (line.isEmpty()) continue;
        const QByteArray key = keyOf(line);
        // The file placeholder is added outside the quotes and after the escaping, which would
        // have doubled its percent sign.
        if (key == "Exec")
            entry += "Exec=" + (*exec + QLatin1StringView(" %f")).toUtf8();
        else if (key == "Icon")
            entry += "Icon=" + iconValue(programPath).toUtf8();
        else
            entry += line;
        entry += '\n';
    }
    return entry;
}

QByteArray WithMidiDefault(const QByteArray& content) {
    const QByteArray handler = QByteArray(MIDI_TYPE.data()) + '=' + DESKTOP_ID.data();
    // Splitting empty content would yield one empty line, hence the empty list. For "a\n" the
    // split gives "a" and "", and the last piece is removed so that repeated runs do not add blank
    // lines.
    QList<QByteArray> lines = content.isEmpty() ? QList<QByteArray>() : content.split('\n');
    if (content.endsWith('\n')) lines.removeLast();
    QList<QByteArray> result;
    bool inDefaults = false, added = false;
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inDefaults = trimmed == DEFAULTS_GROUP.data();
            result << line;
            // If the group appears twice, only the first gets the handler; old audio/midi lines
            // are still dropped from both.
            if (inDefaults && !added) {
                result << handler;
                added = true;
            }
            continue;
        }
        // Removes an earlier choice, or the line written by a previous run. "[Default
        // Applications]", "audio/midi=x.desktop", "a/b=c" becomes the header, the new handler,
        // "a/b=c".
        if (inDefaults && keyOf(line) == MIDI_TYPE.data()) continue;
        result << line;
    }
    if (!added) result << DEFAULTS_GROUP.data() << handler;
    return result.join('\n') + '\n';
}

bool AssociateMidiFiles(const QString& programPath) {
    const auto entry = DesktopEntry(programPath);
    if (!entry) return false;
    const QString mimeApps =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QLatin1StringView("/mimeapps.list");
    QFile existing(mimeApps);
    QByteArray content;
    // A list that does not exist yet counts as empty and is created with just this group.
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) return false; // its lines would be lost
        content = existing.readAll();
    }
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return writeIfChanged(applications + u'/' + DESKTOP_ID, *entry) &&
           writeIfChanged(mimeApps, WithMidiDefault(content));
}
