/*
 * Keeps the songs as items of the view and decides which one is current. Files, archives and
 * playlists all end in append, which makes an item for each song; unknown lengths arrive later by
 * signal. The current line is held twice, as the number current_ and as a flag in its entry, and
 * ReanchorCurrent sets the number from the flag after lines have moved or gone. MakeCurrent
 * extracts an archive member and LeaveCurrent deletes it again, so an entry must be left while its
 * item still exists.
 */
#include "app/playlist/playlist.h"

#include "app/desktop/file_dialogs.h"
#include "app/display/icons.h"
#include "app/playlist/archive_members.h"
#include "app/playlist/m3u.h"
#include "app/playlist/midi_signature.h"
#include "app/playlist/paths.h"
#include "app/playlist/playlist_view.h"
#include "settings/player_settings.h"
#include "settings/utf16.h"
#include "settings/wait_cursor.h"

#include "korvsynth.h"
#include "platform/regular_file.h"
#include "platform/text.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr std::size_t TITLE_UNITS = 256;

// A list line: its item carries the entry, which lives and dies with it.
// Lines are dragged between lines, never onto one.
class PlaylistItem : public QTreeWidgetItem {
public:
    static constexpr int TYPE = QTreeWidgetItem::UserType;
    explicit PlaylistItem(PlaylistEntry carried)
        : QTreeWidgetItem(TYPE), entry(std::move(carried)) {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                 Qt::ItemNeverHasChildren);
        setTextAlignment(PlaylistView::LengthColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    PlaylistEntry entry;
};

QString fileTitle(const QString& path) {
    char16_t title[TITLE_UNITS];
    korv_get_mid_info(utf16(path), title, nullptr);
    return QString::fromUtf16(title,
                              static_cast<qsizetype>(platform::utf16_length(title, TITLE_UNITS)));
}

// The title, or the name the entry is known by when the song has none.
QString shownText(const QString& title, const QString& name) {
    return IsBlankTitle(title) ? BaseName(name) : title;
}

QString folderOf(const QString& path) {
    return QFileInfo(path).path();
}

// A member name as a path below the folder it is extracted to: the archive
// reader separates its folder parts with '\'.
QString memberPath(const QString& memberName) {
    return QString(memberName).replace(u'\\', u'/');
}

} // namespace

bool HasMidiSignature(const QString& path) {
    // Only a regular file: a pipe or device could block forever.
    const platform::RegularFile file =
        platform::open_regular_file(QFile::encodeName(path).constData());
    // Twelve bytes reach to the end of the longer signature. A shorter file leaves the rest unset,
    // but HasMidiStart tests the count before it looks at the bytes.
    unsigned char start[12];
    return file && HasMidiStart(start, std::fread(start, 1, sizeof start, file.get()));
}

bool IsBlankTitle(const QString& title) {
    // An empty title counts as blank too, because all_of is true when there are no characters.
    return std::all_of(title.begin(), title.end(),
                       [](QChar c) { return c == u' ' || c == QChar(0x0403); });
}

QString BaseName(const QString& path) {
    // Without a slash lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

Playlist::Playlist(PlaylistView* list, PlayerSettings& settings, FileDialogs& dialogs,
                   QString extractionFolder)
    : listView(list), tempFolder(std::move(extractionFolder)), settings_(settings),
      dialogs_(dialogs) {
    // Each start sets the running time back to zero, so a burst of changes leads to one save,
    // SAVE_DELAY_MS after the last of them.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(SAVE_DELAY_MS);
    connect(&saveTimer_, &QTimer::timeout, this, &Playlist::SaveDefault);
    connect(&lengths_, &SongLengths::known, this, &Playlist::showLength);
    connect(listView, &PlaylistView::selectionDropped, this, &Playlist::MoveSelectedBefore);
    followView();
}

// The view's rows come and go also while a line moves; only real insertions
// and removals are told as such.
void Playlist::followView() {
    const QAbstractItemModel* model = listView->model();
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (!moving_) emit linesInserted(first, last - first + 1);
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (!moving_) emit linesRemoved(first, last - first + 1);
            });
}

// Changes the number only; the entry's isCurrent flag and its icon are left to MakeCurrent and
// LeaveCurrent. Setting the same number again emits nothing.
void Playlist::setCurrent(int32_t index) {
    if (index == current_) return;
    current_ = index;
    emit currentChanged(index);
}

int Playlist::count() const {
    return listView->count();
}

// The pointer leads into the item, so it is good only until that item is deleted. The type test is
// what makes the cast below valid; a line that does not exist gives null.
PlaylistEntry* Playlist::entryAt(int index) const {
    QTreeWidgetItem* item = listView->item(index);
    if (item == nullptr || item->type() != PlaylistItem::TYPE) return nullptr;
    return &static_cast<PlaylistItem*>(item)->entry;
}

int Playlist::selectedLine() const {
    for (int i = 0; i < count(); ++i)
        if (listView->item(i)->isSelected()) return i;
    return -1;
}

int Playlist::selectedCount() const {
    return static_cast<int>(listView->selectedItems().size());
}

QString Playlist::PlayPath(const PlaylistEntry& entry) const {
    if (entry.kind != EntryArchiveMember) return entry.path;
    // A member that may not be extracted has no file of its own to play: its
    // name must not lead to a file the archive never wrote.
    return mayExtract(entry.memberName) ? tempFolder + u'/' + memberPath(entry.memberName)
                                        : QString();
}

void Playlist::append(const PlaylistEntry& entry, const QString& title, const QString& name) {
    auto* item = new PlaylistItem(entry);
    item->setText(PlaylistView::TitleColumn, shownText(title, name));
    item->setIcon(PlaylistView::TitleColumn, icon(Picture::Entry));
    // A length already known is shown at once; any other is asked for and reaches the line through
    // showLength.
    const int32_t length = lengths_.lengthOf(entry);
    if (length == SongLengths::UNKNOWN)
        lengths_.Request(entry);
    else
        item->setText(PlaylistView::LengthColumn, LengthText(length));
    listView->addItem(item);
}

// Looks through the whole list by key, because lines may have moved or gone since the length was
// asked for, and the same song may stand in several lines.
void Playlist::showLength(const QString& key, int32_t milliseconds) {
    const QString text = LengthText(milliseconds);
    for (int i = 0; i < count(); ++i) {
        const PlaylistEntry* entry = entryAt(i);
        // The path tells most lines apart without building their key.
        if (entry != nullptr && key.startsWith(entry->path) && LengthKey(*entry) == key)
            listView->item(i)->setText(PlaylistView::LengthColumn, text);
    }
}

// Returns how many lines were added. The first bytes are tested before the name, so a song is
// accepted whatever its suffix, while an archive also needs the suffix .lzh. An archive without
// songs gives 0, like an unknown file.
int Playlist::AddFile(const QString& path) {
    if (HasMidiSignature(path)) {
        append(PlaylistEntry{EntryFile, false, path, {}, 0}, fileTitle(path), path);
        return 1;
    }
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot >= 0 && path.mid(dot).compare(QLatin1StringView(".lzh"), Qt::CaseInsensitive) == 0 &&
        archive::IsArchive(path))
        return AddArchive(path);
    return 0;
}

int Playlist::AddArchive(const QString& archivePath) {
    const WaitCursor wait;
    const std::vector<archive::MidiMember> members = archive::ListMidiMembers(archivePath);
    // The entry keeps the member's name as the archive reader gives it, because later lookups
    // compare it exactly; only the name used for display gets '/' as its separator.
    for (const archive::MidiMember& member : members)
        append(
            PlaylistEntry{EntryArchiveMember, false, archivePath, member.name, member.headerOffset},
            member.title, memberPath(member.name));
    return static_cast<int>(members.size());
}

int Playlist::AddArchiveMember(const QString& archivePath, uint32_t headerOffset,
                               const QString& memberName) {
    const WaitCursor wait;
    const auto member = archive::FindMidiMember(archivePath, headerOffset, memberName);
    if (!member) return 0;
    // Takes the offset that was found rather than the one given, as the search may have scanned on
    // past it.
    append(
        PlaylistEntry{EntryArchiveMember, false, archivePath, member->name, member->headerOffset},
        member->title, memberPath(member->name));
    return 1;
}

// Returns the number of the first new line, or -1 when nothing was added. New lines go to the end,
// so that number is the old count. No line is made current here.
int Playlist::AddGivenFiles(const QStringList& paths) {
    const int first = count();
    QStringList skipped;
    for (const QString& path : paths)
        if (AddFile(path) == 0) skipped << BaseName(path);
    if (!skipped.isEmpty()) {
        const QString text = QStringLiteral("Not a MIDI file or LHA archive: ") +
                             skipped.join(QLatin1StringView(", "));
        qWarning("%s", qUtf8Printable(text));
        emit notice(text);
    }
    return count() > first ? first : -1;
}

void Playlist::AddFolder() {
    const auto folder = dialogs_.SelectFolder(settings_.SearchArchive);
    if (!folder) return;
    const WaitCursor wait;
    addFolderContents(folder->isEmpty() ? QStringLiteral("/") : *folder, // empty: the root
                      settings_.SearchArchive != 0);
    makeFirstCurrent(false);
}

// Adds the songs first and the archives after them, each group in its own order. Subfolders are
// not entered.
void Playlist::addFolderContents(const QString& folder, bool withArchives) {
    const QDir dir(folder);
    // In natural name order (2 before 10); name patterns ignore letter case.
    // The C locale's collation knows no numbers; English stands in for it.
    QCollator order(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    const auto files = [&](const QStringList& patterns) {
        QFileInfoList found = dir.entryInfoList(patterns, QDir::Files, QDir::Unsorted);
        std::sort(found.begin(), found.end(), [&](const QFileInfo& a, const QFileInfo& b) {
            return order.compare(a.fileName(), b.fileName()) < 0;
        });
        return found;
    };
    for (const QFileInfo& file : files({QStringLiteral("*.mid"), QStringLiteral("*.rmi")}))
        AddFile(file.filePath());
    if (withArchives)
        for (const QFileInfo& file : files({QStringLiteral("*.lzh")}))
            AddArchive(file.filePath());
}

int Playlist::AddPaths(const QStringList& paths, int before) {
    const WaitCursor wait;
    const int first = count();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A folder given here brings its archives along whatever SearchArchive says.
        if (info.isDir())
            addFolderContents(path, true);
        else if (info.suffix().compare(u"m3u", Qt::CaseInsensitive) == 0 ||
                 info.suffix().compare(u"m3u8", Qt::CaseInsensitive) == 0)
            LoadM3u(path);
        else
            AddFile(path);
    }
    const int added = count() - first;
    if (added == 0) return -1;
    before = std::clamp(before, 0, first);
    for (int i = 0; i < added && before < first; ++i)
        listView->insertItem(before + i, listView->takeItem(first + i));
    // Lines put in above the current one have shifted it, so its number must be found again.
    ReanchorCurrent();
    makeFirstCurrent(false);
    return before;
}

void Playlist::OpenFiles() {
    const QStringList files = dialogs_.OpenFiles(settings_.LastFolder);
    if (!files.isEmpty()) settings_.LastFolder = folderOf(files.front());
    for (const QString& file : files)
        AddFile(file);
    makeFirstCurrent(true);
}

void Playlist::OpenPlaylist() {
    const QString file = dialogs_.OpenPlaylist(settings_.LastFolder);
    if (file.isEmpty()) return;
    LoadM3u(file);
    settings_.LastFolder = folderOf(file);
}

void Playlist::SavePlaylist() {
    const QString file = dialogs_.SavePlaylist(settings_.LastFolder);
    if (file.isEmpty()) return;
    SaveM3u(file);
    settings_.LastFolder = folderOf(file);
}

// Adds to the list without clearing it. An entry with an empty path, such as a blank line in the
// file gives, is not counted as unreadable.
void Playlist::LoadM3u(const QString& file) {
    int unreadable = 0;
    for (const PlaylistEntry& entry : ReadM3u(file)) {
        const int added = entry.kind == EntryArchiveMember
                              ? AddArchiveMember(entry.path, entry.headerOffset, entry.memberName)
                              : AddFile(entry.path);
        if (added == 0 && !entry.path.isEmpty()) ++unreadable;
    }
    makeFirstCurrent(false);
    if (unreadable > 0)
        emit notice(QString::number(unreadable) + QLatin1StringView(" of ") + BaseName(file) +
                    QLatin1StringView(" could not be read"));
}

void Playlist::SaveM3u(const QString& file) const {
    std::vector<PlaylistEntry> entries;
    for (int i = 0; i < count(); ++i)
        if (const PlaylistEntry* entry = entryAt(i)) entries.push_back(*entry);
    WriteM3u(file, entries);
}

// Lists that gain lines while nothing is current make line 0 current.
void Playlist::makeFirstCurrent(bool select) {
    if (current_ != -1 || count() == 0) return;
    // The view's own current row is separate from current_. NoUpdate moves that row without
    // touching the selection; MakeCurrent below then sets current_ to 0.
    const QItemSelectionModel::SelectionFlags flags =
        select ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
               : QItemSelectionModel::NoUpdate;
    listView->selectionModel()->setCurrentIndex(listView->model()->index(0, 0), flags);
    MakeCurrent();
}

QList<int> Playlist::selectedLines() const {
    QList<int> lines;
    for (QTreeWidgetItem* item : listView->selectedItems())
        lines << listView->row(item);
    // The view promises no order for its selected items, while the callers rely on rising numbers:
    // they take the first and last as the edges and walk the list from either end.
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool Playlist::selectionHoldsCurrent() const {
    const int current = current_;
    return current >= 0 && listView->item(current) != nullptr &&
           listView->item(current)->isSelected();
}

void Playlist::DeleteSelected() {
    const QList<int> lines = selectedLines();
    if (lines.isEmpty()) return;
    // This has to come before the items are deleted: LeaveCurrent needs the entry to find the
    // extracted file it removes.
    if (selectionHoldsCurrent()) {
        LeaveCurrent();
        setCurrent(-1);
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        delete listView->takeItem(*line);
    ReanchorCurrent();
    listView->clearSelection();
}

// `to` is the number the line has afterwards: moving 1 to 3 in A B C D E gives A C D B E. While
// moving_ is set, the removal and insertion are not told; lineMoved stands for both. current_ is
// not adjusted, so callers must finish with selectLines.
void Playlist::moveLine(int from, int to) {
    if (from == to) return;
    moving_ = true;
    listView->insertItem(to, listView->takeItem(from));
    moving_ = false;
    emit lineMoved(from, to);
}

// The moved lines stay selected, and the current entry is found again.
void Playlist::selectLines(const QList<QTreeWidgetItem*>& lines) {
    listView->clearSelection();
    for (QTreeWidgetItem* item : lines)
        item->setSelected(true);
    // `lines` must not be empty; both callers return early when nothing is selected.
    listView->setCurrentItem(lines.front(), PlaylistView::TitleColumn,
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ReanchorCurrent();
}

// The selected lines move together by one; at the edge of the list none moves.
void Playlist::moveSelected(int step) {
    QList<int> lines = selectedLines();
    if (lines.isEmpty() || lines.front() + step < 0 || lines.back() + step >= count()) return;
    if (step > 0) std::reverse(lines.begin(), lines.end());
    QList<QTreeWidgetItem*> moved;
    for (int line : lines) {
        moved << listView->item(line);
        moveLine(line, line + step);
    }
    selectLines(moved);
}

// Lines above the place are moved down to it from the nearest up; lines
// below it are moved up behind them, from the nearest down.
void Playlist::MoveSelectedBefore(int line) {
    const QList<int> lines = selectedLines();
    if (lines.isEmpty()) return;
    // `line` is a gap between lines, so it may equal the count, which means the end of the list.
    line = std::clamp(line, 0, count());
    // The items are noted before anything moves, because the numbers in `lines` no longer lead to
    // them afterwards.
    QList<QTreeWidgetItem*> moved;
    for (int selected : lines)
        moved << listView->item(selected);
    // For A B C D E with A, C and E selected and `line` 3, C stays at 2 and A goes to 1; then E
    // goes from 4 to 3. The result is B A C E D, with the three in their old order before D.
    int place = line;
    for (auto above = lines.rbegin(); above != lines.rend(); ++above)
        if (*above < line) moveLine(*above, --place);
    place = line;
    for (int below : lines)
        if (below >= line) moveLine(below, place++);
    selectLines(moved);
}

void Playlist::MoveUp() {
    moveSelected(-1);
}

void Playlist::MoveDown() {
    moveSelected(+1);
}

void Playlist::ClearAll() {
    // Comes before the clearing, which deletes the entry that LeaveCurrent still reads.
    LeaveCurrent();
    listView->clear();
    setCurrent(-1);
}

void Playlist::MakeCurrent() {
    if (count() == 0) return;
    if (current_ < 0 || current_ >= count()) setCurrent(0);
    PlaylistEntry& entry = *entryAt(current_);
    entry.isCurrent = true;
    // A member must be on disk before PlayPath's file is read for its title below.
    if (entry.kind == EntryArchiveMember)
        ExtractMember(entry.path, entry.headerOffset, entry.memberName);
    const QString path = PlayPath(entry);
    listView->item(current_)->setIcon(PlaylistView::TitleColumn, icon(Picture::CurrentEntry));
    emit entryMadeCurrent(shownText(fileTitle(path), path), count());
}

// Leaves current_ as it is, so the caller sets the new number afterwards. With no current line it
// does nothing and emits nothing.
void Playlist::LeaveCurrent() {
    if (current_ == -1) return;
    if (PlaylistEntry* entry = entryAt(current_)) {
        listView->item(current_)->setIcon(PlaylistView::TitleColumn, icon(Picture::Entry));
        entry->isCurrent = false;
        if (entry->kind == EntryArchiveMember) RemoveExtractedFile(*entry);
    }
    emit nothingToPlay();
}

void Playlist::ReanchorCurrent() {
    for (int i = 0; i < count(); ++i) {
        if (entryAt(i)->isCurrent) {
            setCurrent(i);
            return;
        }
    }
    LeaveCurrent();
    setCurrent(-1);
    if (count() > 0) {
        setCurrent(0);
        MakeCurrent();
    }
}

// Member names come from the archive: one that would reach outside the
// temporary folder is never extracted there, and never deleted from there.
bool Playlist::mayExtract(const QString& memberName) const {
    // The separators are converted first, so that the tests below also see parts that were divided
    // by '\'.
    const QString path = memberPath(memberName);
    if (tempFolder.isEmpty() || path.isEmpty() || path.startsWith(u'/')) return false;
    // Compares whole parts: a/../b.mid is refused, while a..b.mid is allowed.
    return !path.split(u'/').contains(QStringLiteral(".."));
}

void Playlist::ExtractMember(const QString& archivePath, uint32_t headerOffset,
                             const QString& memberName) {
    // Both signals are sent even when nothing is extracted, so a listener can rely on the pair.
    // Painting goes on during the extraction, but input waits until it is done.
    emit extracting(true);
    if (mayExtract(memberName) && QFileInfo(archivePath).isReadable()) {
        const WaitCursor wait;
        archive::ExtractInBackground(archivePath, headerOffset, memberName, tempFolder);
    }
    emit extracting(false);
}

void Playlist::RemoveExtractedFile(const PlaylistEntry& entry) const {
    if (mayExtract(entry.memberName)) paths::RemoveBelow(tempFolder, memberPath(entry.memberName));
}

void Playlist::Start() {
    emit nothingToPlay();
    // Loaded before the connections below are made, so that reading the default playlist does not
    // itself schedule a save.
    LoadM3u(paths::defaultPlaylist());
    QAbstractItemModel* model = listView->model();
    const auto changed = [this] {
        if (!closed_) saveTimer_.start();
    };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, changed);
    // Clearing the view resets its model instead of removing rows, so a reset must lead to a save
    // as well.
    connect(model, &QAbstractItemModel::modelReset, this, changed);
}

void Playlist::SaveDefault() const {
    const QString file = paths::defaultPlaylist();
    // The folder may not exist yet, and writing the file would not create it.
    QDir().mkpath(folderOf(file));
    SaveM3u(file);
}

void Playlist::Close() {
    // Set first because clearing the list below resets the model: without it the timer would start
    // again and could write the empty list over the one just saved.
    closed_ = true;
    saveTimer_.stop();
    // The extracted file is removed while the entry still exists, and the list is saved before it
    // is cleared.
    LeaveCurrent();
    SaveDefault();
    listView->clear();
    setCurrent(-1);
}
