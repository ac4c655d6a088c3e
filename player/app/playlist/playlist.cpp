#include "app/playlist/playlist.h"

#include "app/desktop/file_dialogs.h"
#include "app/display/display_strip.h"
#include "app/display/icons.h"
#include "app/input/command_states.h"
#include "app/playlist/archive_members.h"
#include "app/playlist/m3u.h"
#include "app/playlist/midi_signature.h"
#include "app/playlist/paths.h"
#include "settings/player_settings.h"
#include "settings/wait_cursor.h"

#include "korvsynth.h"
#include "platform/regular_file.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr std::size_t TITLE_UNITS = 256;

// A list line: its item carries the entry, which lives and dies with it.
class PlaylistItem : public QListWidgetItem {
public:
    static constexpr int TYPE = QListWidgetItem::UserType;
    explicit PlaylistItem(PlaylistEntry carried)
        : QListWidgetItem(nullptr, TYPE), entry(std::move(carried)) {}
    PlaylistEntry entry;
};

const char16_t* utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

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
    unsigned char start[12];
    return file && HasMidiStart(start, std::fread(start, 1, sizeof start, file.get()));
}

bool IsBlankTitle(const QString& title) {
    return std::all_of(title.begin(), title.end(),
                       [](QChar c) { return c == u' ' || c == QChar(0x0403); });
}

QString BaseName(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

Playlist::Playlist(QListWidget* list, DisplayStrip& display, CommandStates& commands,
                   PlayerSettings& settings, FileDialogs& dialogs, QString extractionFolder)
    : listView(list), tempFolder(std::move(extractionFolder)), display_(display),
      commands_(commands), settings_(settings), dialogs_(dialogs) {}

int Playlist::count() const {
    return listView->count();
}

PlaylistEntry* Playlist::entryAt(int index) const {
    QListWidgetItem* item = listView->item(index);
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
    item->setText(shownText(title, name));
    item->setIcon(icon(Picture::Entry));
    listView->addItem(item);
}

void Playlist::AddFile(const QString& path) {
    if (HasMidiSignature(path)) {
        append(PlaylistEntry{EntryFile, false, path, {}, 0}, fileTitle(path), path);
        return;
    }
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot >= 0 && path.mid(dot).compare(QLatin1StringView(".lzh"), Qt::CaseInsensitive) == 0 &&
        archive::IsArchive(path))
        AddArchive(path);
}

void Playlist::AddArchive(const QString& archivePath) {
    const WaitCursor wait;
    for (const archive::MidiMember& member : archive::ListMidiMembers(archivePath))
        append(
            PlaylistEntry{EntryArchiveMember, false, archivePath, member.name, member.headerOffset},
            member.title, memberPath(member.name));
}

void Playlist::AddArchiveMember(const QString& archivePath, uint32_t headerOffset,
                                const QString& memberName) {
    const WaitCursor wait;
    if (const auto member = archive::FindMidiMember(archivePath, headerOffset, memberName))
        append(PlaylistEntry{EntryArchiveMember, false, archivePath, member->name,
                             member->headerOffset},
               member->title, memberPath(member->name));
}

void Playlist::AddFolder() {
    const auto folder = dialogs_.SelectFolder(settings_.SearchArchive);
    if (!folder) return;
    const WaitCursor wait;
    const QDir dir(folder->isEmpty() ? QStringLiteral("/") : *folder); // empty: the root
    // In the order the file system lists them; name patterns ignore letter case.
    for (const QFileInfo& file : dir.entryInfoList(
             {QStringLiteral("*.mid"), QStringLiteral("*.rmi")}, QDir::Files, QDir::Unsorted))
        AddFile(file.filePath());
    if (settings_.SearchArchive != 0)
        for (const QFileInfo& file :
             dir.entryInfoList({QStringLiteral("*.lzh")}, QDir::Files, QDir::Unsorted))
            AddArchive(file.filePath());
    makeFirstCurrent(false);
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

void Playlist::LoadM3u(const QString& file) {
    for (const PlaylistEntry& entry : ReadM3u(file)) {
        if (entry.kind == EntryArchiveMember)
            AddArchiveMember(entry.path, entry.headerOffset, entry.memberName);
        else
            AddFile(entry.path);
    }
    makeFirstCurrent(false);
}

void Playlist::SaveM3u(const QString& file) const {
    std::vector<PlaylistEntry> entries;
    for (int i = 0; i < count(); ++i)
        if (const PlaylistEntry* entry = entryAt(i)) entries.push_back(*entry);
    WriteM3u(file, entries);
}

// Lists that gain lines while nothing is current make line 0 current.
void Playlist::makeFirstCurrent(bool select) {
    if (current != -1 || count() == 0) return;
    const QItemSelectionModel::SelectionFlags flags =
        select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate;
    listView->selectionModel()->setCurrentIndex(listView->model()->index(0, 0), flags);
    MakeCurrent();
}

void Playlist::DeleteSelected() {
    const int line = selectedLine();
    if (line < 0) return;
    if (entryAt(line)->isCurrent) {
        stopRequested = 1;
        korv_stop();
        LeaveCurrent();
        current = -1;
    }
    delete listView->takeItem(line);
    ReanchorCurrent();
    listView->clearSelection();
}

void Playlist::moveSelected(int step) {
    const int line = selectedLine();
    if (line < 0) return;
    const int target = line + step;
    if (target >= 0 && target < count()) {
        QListWidgetItem* item = listView->takeItem(line);
        listView->insertItem(target, item);
        listView->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    }
    ReanchorCurrent();
}

void Playlist::MoveUp() {
    moveSelected(-1);
}

void Playlist::MoveDown() {
    moveSelected(+1);
}

void Playlist::ClearAll() {
    stopRequested = 1;
    korv_stop();
    LeaveCurrent();
    listView->clear();
    current = -1;
}

void Playlist::MakeCurrent() {
    if (count() == 0) return;
    if (current < 0 || current >= count()) current = 0;
    PlaylistEntry& entry = *entryAt(current);
    entry.isCurrent = true;
    if (entry.kind == EntryArchiveMember)
        ExtractMember(entry.path, entry.headerOffset, entry.memberName);
    const QString path = PlayPath(entry);
    display_.SetTitle(shownText(fileTitle(path), path));
    display_.SetPosition(0);
    display_.SetTotal(0);
    listView->item(current)->setIcon(icon(Picture::CurrentEntry));
    commands_.ShowStopped(count());
}

void Playlist::LeaveCurrent() {
    if (current == -1) return;
    if (PlaylistEntry* entry = entryAt(current)) {
        listView->item(current)->setIcon(icon(Picture::Entry));
        entry->isCurrent = false;
        if (entry->kind == EntryArchiveMember) RemoveExtractedFile(*entry);
    }
    display_.SetTitle(QString());
    display_.SetPosition(0);
    display_.SetTotal(0);
    commands_.ShowNothingToPlay();
}

void Playlist::ReanchorCurrent() {
    for (int i = 0; i < count(); ++i) {
        if (entryAt(i)->isCurrent) {
            current = i;
            return;
        }
    }
    LeaveCurrent();
    current = -1;
    if (count() > 0) {
        current = 0;
        MakeCurrent();
    }
}

// Member names come from the archive: one that would reach outside the
// temporary folder is never extracted there, and never deleted from there.
bool Playlist::mayExtract(const QString& memberName) const {
    const QString path = memberPath(memberName);
    if (tempFolder.isEmpty() || path.isEmpty() || path.startsWith(u'/')) return false;
    return !path.split(u'/').contains(QStringLiteral(".."));
}

void Playlist::ExtractMember(const QString& archivePath, uint32_t headerOffset,
                             const QString& memberName) {
    display_.SetStatus(QStringLiteral("Extracting..."));
    if (mayExtract(memberName) && QFileInfo(archivePath).isReadable()) {
        const WaitCursor wait;
        archive::ExtractInBackground(archivePath, headerOffset, memberName, tempFolder);
    }
    display_.SetStatus(QString());
}

void Playlist::RemoveExtractedFile(const PlaylistEntry& entry) const {
    if (mayExtract(entry.memberName)) paths::RemoveBelow(tempFolder, memberPath(entry.memberName));
}

void Playlist::Start(const QString& commandLinePath) {
    commands_.ShowNothingToPlay();
    if (commandLinePath.isEmpty()) {
        LoadM3u(paths::defaultPlaylist());
        return;
    }
    AddFile(commandLinePath);
    MakeCurrent();
}

void Playlist::Close() {
    LeaveCurrent();
    const QString file = paths::defaultPlaylist();
    QDir().mkpath(folderOf(file));
    SaveM3u(file);
    listView->clear();
    current = -1;
}
