/*
 * Asks the user for songs, playlists and folders. Files are asked for through a picker library
 * loaded at run time, or through Qt's dialogs when the library or its function is missing; folders
 * come from the settings' folder dialog. Both kinds of file dialog use the same filter tables,
 * which pickerFilter() and qtFilter() turn into the form each one reads. Cancelling the picker is
 * an answer too: it gives an empty result and no second dialog opens.
 */
#include "app/desktop/file_dialogs.h"

#include "app/desktop/qvpicker.h"
#include "settings/folder_dialog.h"
#include "settings/utf16.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLibrary>

#include <vector>

namespace {

// `patterns` are separated by semicolons; qtFilter() replaces these with spaces for Qt.
struct Filter {
    const char16_t* description;
    const char16_t* patterns;
};

constexpr Filter SONG_FILTERS[] = {
    {u"All supported", u"*.mid;*.midi;*.rmi;*.lzh"},
    {u"MIDI files (*.MID)", u"*.mid;*.midi;*.rmi"},
    {u"LHA archived (*.lzh)", u"*.lzh"},
    {u"All files (*.*)", u"*"},
};
constexpr Filter PLAYLIST_FILTERS[] = {
    {u"M3U files (*.m3u)", u"*.m3u"},
    {u"All files (*.*)", u"*"},
};

const QString OPEN_FILES_TITLE = QStringLiteral("Open MIDI file...");

// Capacities count char16_t units, not bytes.
constexpr std::size_t OPEN_FILES_UNITS = 1024;
constexpr std::size_t PLAYLIST_UNITS = 260;

// Writes description, zero, patterns, zero for each filter, then one more zero that ends the list.
// The zeros are part of the text, so its length must not be taken by looking for the first one.
template <std::size_t N> std::u16string pickerFilter(const Filter (&filters)[N]) {
    std::u16string text;
    for (const Filter& filter : filters) {
        text += filter.description;
        text += u'\0';
        text += filter.patterns;
        text += u'\0';
    }
    return text + u'\0';
}

// Qt shows the description alone (HideNameFilterDetails) and filters by the
// patterns in the last parentheses.
template <std::size_t N> QString qtFilter(const Filter (&filters)[N]) {
    // The second song filter becomes "MIDI files (*.MID) (*.mid *.midi *.rmi)". The patterns are
    // added even though the description has parentheses of its own, because the last pair is the
    // one that filters.
    QStringList parts;
    for (const Filter& filter : filters)
        parts << QString::fromUtf16(filter.description) + QLatin1StringView(" (") +
                     QString::fromUtf16(filter.patterns).replace(u';', u' ') + u')';
    return parts.join(QLatin1StringView(";;"));
}

// Runs the picker's function `symbol`; none when the library or the function
// is missing, else the buffer it filled (empty when the user cancelled).
std::optional<std::vector<char16_t>> runPicker(QWidget* owner, const char* symbol,
                                               const std::u16string& filter, std::size_t capacity,
                                               const QString& folder, const QString& title,
                                               uint32_t flags) {
    QLibrary library(QStringLiteral("qvpicker"));
    // resolve() loads the library itself and returns null if either the library or the function
    // cannot be found.
    const auto pick = reinterpret_cast<QvGetFileName>(library.resolve(symbol));
    if (pick == nullptr) return std::nullopt;
    std::vector<char16_t> buffer(capacity + 1,
                                 u'\0'); // one unit more than offered: always terminated
    // The request holds bare pointers to `filter` and `buffer`, so both must stay alive and
    // unchanged in size until the call returns.
    QvFileRequest request{
        sizeof(QvFileRequest),           owner,         filter.c_str(), buffer.data(),
        static_cast<uint32_t>(capacity), utf16(folder), utf16(title),   flags};
    // Whatever the picker wrote is dropped, leaving a single zero. The buffer is then shorter than
    // `capacity`, so readers have to stop at that zero.
    if (pick(&request) == 0) buffer.assign(1, u'\0');
    return buffer;
}

// A playlist file from the picker; none when there is no picker.
std::optional<QString> pickPlaylist(QWidget* owner, const char* symbol, const QString& folder,
                                    const QString& title, uint32_t flags) {
    const auto picked = runPicker(owner, symbol, pickerFilter(PLAYLIST_FILTERS), PLAYLIST_UNITS,
                                  folder, title, flags);
    // None means "no picker"; a cancelled picker gives an empty string instead, and callers rely
    // on the difference.
    if (!picked) return std::nullopt;
    return QString::fromUtf16(picked->data());
}

} // namespace

// The buffer holds either one full path or a folder followed by file names, with a zero after each
// text. "/music", "a.mid", "b.mid" gives "/music/a.mid" and "/music/b.mid".
QStringList PickedFiles(const char16_t* buffer, std::size_t capacity) {
    std::vector<QString> texts;
    // An empty text ends the list, so a buffer that starts with zero gives no files. `capacity`
    // bounds the reading when the last text has no zero.
    for (std::size_t start = 0; start < capacity && buffer[start] != u'\0';) {
        std::size_t end = start;
        while (end < capacity && buffer[end] != u'\0')
            ++end;
        texts.push_back(QString::fromUtf16(buffer + start, static_cast<qsizetype>(end - start)));
        start = end + 1;
    }
    if (texts.empty()) return {};
    const QFileInfo first(texts.front());
    // The disk decides which form it is: an existing file is returned alone, and a first text that
    // is neither file nor folder gives nothing.
    if (first.isFile()) return {texts.front()};
    if (!first.isDir()) return {};
    QStringList files;
    // Text 0 is the folder; a folder with no names after it gives an empty list.
    for (std::size_t i = 1; i < texts.size(); ++i)
        files << texts.front() + u'/' + texts[i];
    return files;
}

QStringList DesktopFileDialogs::OpenFiles(const QString& startFolder) {
    const auto picked = runPicker(owner_, "qvGetOpenFileName", pickerFilter(SONG_FILTERS),
                                  OPEN_FILES_UNITS, startFolder, OPEN_FILES_TITLE,
                                  QV_EXPLORER | QV_FILE_MUST_EXIST | QV_ALLOW_MULTI_SELECT);
    // Returned even when empty, so that cancelling does not bring up Qt's dialog.
    if (picked) return PickedFiles(picked->data(), OPEN_FILES_UNITS);
    return QFileDialog::getOpenFileNames(owner_, OPEN_FILES_TITLE, startFolder,
                                         qtFilter(SONG_FILTERS), nullptr,
                                         QFileDialog::HideNameFilterDetails);
}

QString DesktopFileDialogs::OpenPlaylist(const QString& startFolder) {
    const QString title = QStringLiteral("Open playlist");
    // The condition tests whether there was a picker, not whether a name was chosen.
    if (auto picked = pickPlaylist(owner_, "qvGetOpenFileName", startFolder, title,
                                   QV_EXPLORER | QV_PATH_MUST_EXIST))
        return *picked;
    return QFileDialog::getOpenFileName(owner_, title, startFolder, qtFilter(PLAYLIST_FILTERS),
                                        nullptr, QFileDialog::HideNameFilterDetails);
}

QString DesktopFileDialogs::SavePlaylist(const QString& startFolder) {
    const QString title = QStringLiteral("Save playlist...");
    // The picker is told by flag to ask before overwriting; Qt's save dialog does so by default.
    if (auto picked = pickPlaylist(owner_, "qvGetSaveFileName", startFolder, title,
                                   QV_EXPLORER | QV_PATH_MUST_EXIST | QV_OVERWRITE_PROMPT))
        return *picked;
    return QFileDialog::getSaveFileName(owner_, title, startFolder, qtFilter(PLAYLIST_FILTERS),
                                        nullptr, QFileDialog::HideNameFilterDetails);
}

// The player has always started the folder tree at the root.
std::optional<QString> DesktopFileDialogs::SelectFolder(int32_t& searchArchive) {
    QString folder;
    // The leading :: picks the free function rather than this method of the same name. `folder` is
    // passed in empty, and false from the dialog becomes none.
    if (!::SelectFolder(owner_, folder, searchArchive)) return std::nullopt;
    return folder;
}
