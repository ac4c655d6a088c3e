#include "app/playlist/m3u.h"

#include "platform/regular_file.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// Longest line read whole, far beyond the longest path (4096 bytes); the
// rest of a longer line is dropped.
constexpr qint64 MAX_LINE_BYTES = 65536;

// Reads the next line, with its line feed when it has one.
std::optional<QByteArray> nextPiece(QFile& file) {
    QByteArray line = file.readLine(MAX_LINE_BYTES);
    if (line.isEmpty()) return std::nullopt;
    if (!line.endsWith('\n'))
        while (!file.atEnd() && !file.readLine(MAX_LINE_BYTES).endsWith('\n')) {
        }
    return line;
}

// The text of a piece: up to its line feed (or a NUL, as a C string ends).
QString pieceText(const QByteArray& piece) {
    qsizetype end = 0;
    while (end < piece.size() && piece[end] != '\n' && piece[end] != '\0')
        ++end;
    const std::u16string text = platform::legacy_text_to_utf16(
        std::string_view(piece.constData(), static_cast<std::size_t>(end)));
    return QString::fromStdU16String(text);
}

// The decimal value of a piece as C's atoi reads it (leading blanks and a
// sign allowed, no digits give 0), kept within 32 bits.
uint32_t pieceNumber(const QByteArray& piece) {
    const long long value = std::strtoll(piece.constData(), nullptr, 10);
    const long long clamped = std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max());
    return static_cast<uint32_t>(static_cast<int32_t>(clamped));
}

// A path as the M3U convention reads it: a file:// URI is decoded, and a
// relative path is taken from the playlist's own folder.
QString resolved(const QString& path, const QDir& folder) {
    if (path.startsWith(QLatin1StringView("file://")))
        return QUrl(path, QUrl::StrictMode).toLocalFile();
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
    return QDir::cleanPath(folder.filePath(path));
}

std::optional<PlaylistEntry> readMemberRecord(QFile& file, const QByteArray& first) {
    const auto offset = nextPiece(file);
    if (!offset) return std::nullopt;
    const auto name = nextPiece(file);
    if (!name) return std::nullopt;
    PlaylistEntry entry;
    entry.kind = EntryArchiveMember;
    entry.path = pieceText(first.mid(1));
    entry.headerOffset = pieceNumber(*offset);
    entry.memberName = pieceText(*name);
    return entry;
}

QByteArray lineText(const QString& text) {
    return text.toUtf8() + '\n';
}

} // namespace

std::vector<PlaylistEntry> ReadM3u(const QString& file) {
    std::vector<PlaylistEntry> entries;
    // Only a regular file: a default playlist that is a FIFO would block the start.
    const platform::RegularFile opened =
        platform::open_regular_file(QFile::encodeName(file).constData());
    QFile in;
    // Text mode drops the carriage return of lines written on Windows.
    if (!opened || !in.open(opened.get(), QIODevice::ReadOnly | QIODevice::Text)) return entries;
    const QDir folder = QFileInfo(file).absoluteDir();
    while (const auto piece = nextPiece(in)) {
        if (piece->startsWith('#')) continue;
        if (piece->startsWith('@')) {
            auto member = readMemberRecord(in, *piece);
            if (!member) break;
            member->path = resolved(member->path, folder);
            entries.push_back(*member);
            continue;
        }
        PlaylistEntry entry;
        entry.path = resolved(pieceText(*piece), folder);
        entries.push_back(entry);
    }
    return entries;
}

bool WriteM3u(const QString& file, const std::vector<PlaylistEntry>& entries) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray text = "#EXTM3U\n";
    for (const PlaylistEntry& entry : entries) {
        if (entry.kind == EntryArchiveMember) {
            text += '@' + lineText(entry.path);
            text += QByteArray::number(static_cast<int32_t>(entry.headerOffset)) + '\n';
            text += lineText(entry.memberName);
        } else {
            text += lineText(entry.path);
        }
    }
    out.write(text);
    return out.commit();
}
