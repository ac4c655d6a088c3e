// The playlist model: the songs in the list control's items (the list is
// the store; each line's item carries its entry), the current entry, the
// playlist files, and the archive members, which are extracted into the
// private temporary folder while they are current. It never calls the
// engine nor the display: what the user should see goes out as signals.
#pragma once

#include "app/playlist/playlist_entry.h"
#include "app/playlist/song_lengths.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>

class FileDialogs;
class PlaylistView;
class QTreeWidgetItem;
struct PlayerSettings;

class Playlist : public QObject {
    Q_OBJECT

public:
    // `tempFolder` receives extracted members; when empty, none is extracted.
    Playlist(PlaylistView* listView, PlayerSettings& settings, FileDialogs& dialogs,
             QString tempFolder);

    PlaylistView* const listView;
    const QString tempFolder;

    // The index of the current entry, -1 for none.
    int32_t currentIndex() const { return current_; }
    void setCurrent(int32_t index);

    int count() const;
    // The entry of line `index`; null when there is no such line.
    PlaylistEntry* entryAt(int index) const;
    // The first selected line, -1 for none.
    int selectedLine() const;
    int selectedCount() const;
    // Every selected line, top to bottom.
    QList<int> selectedLines() const;
    bool selectionHoldsCurrent() const;
    // The file the engine plays for an entry: its path, or a member's extracted file.
    QString PlayPath(const PlaylistEntry& entry) const;

    // Each returns the number of entries it added.
    int AddFile(const QString& path);
    int AddArchive(const QString& archive);
    int AddArchiveMember(const QString& archive, uint32_t headerOffset, const QString& memberName);
    // Files given to the program (its arguments, or a second start's): each
    // MIDI file or archive joins the end of the list, the others are named
    // in a notice. The index of the first entry added; -1 for none.
    int AddGivenFiles(const QStringList& paths);
    void AddFolder();
    // Adds what a drop brings (MIDI files, archives, folders with their
    // archives, M3U playlists) before line `before`; the first line added,
    // -1 when nothing was.
    int AddPaths(const QStringList& paths, int before);
    void OpenFiles();
    void OpenPlaylist();
    void SavePlaylist();
    void LoadM3u(const QString& file);
    void SaveM3u(const QString& file) const;

    void DeleteSelected();
    void MoveUp();
    void MoveDown();
    // The selected lines, in their order, go before line `line`.
    void MoveSelectedBefore(int line);
    void ClearAll();

    void MakeCurrent();
    void LeaveCurrent();
    void ReanchorCurrent();
    void ExtractMember(const QString& archive, uint32_t headerOffset, const QString& memberName);
    // Deletes a member's extracted file; a name that would reach outside the
    // temporary folder deletes nothing.
    void RemoveExtractedFile(const PlaylistEntry& entry) const;

    // Start: loads the default playlist, and from then on saves it a few
    // seconds after every change.
    void Start();
    // Saves the default playlist now.
    void SaveDefault() const;
    // Close: leaves the current entry, saves the default playlist, empties the list.
    void Close();

    static constexpr int SAVE_DELAY_MS = 2000;

signals:
    void currentChanged(int32_t index);
    // An entry became current, with the title to show for it; the list now
    // holds `count` entries.
    void entryMadeCurrent(const QString& title, int count);
    // No entry is current.
    void nothingToPlay();
    // A member is being extracted (true), or no more (false).
    void extracting(bool busy);
    // Something the user should read in the strip.
    void notice(const QString& text);
    // Lines came or went; a line moved from `from` to become line `to`.
    // A move is only told as a move.
    void linesInserted(int first, int count);
    void linesRemoved(int first, int count);
    void lineMoved(int from, int to);

private:
    void append(const PlaylistEntry& entry, const QString& title, const QString& name);
    void showLength(const QString& key, int32_t milliseconds);
    void moveSelected(int step);
    void moveLine(int from, int to);
    void selectLines(const QList<QTreeWidgetItem*>& lines);
    void followView();
    void addFolderContents(const QString& folder, bool withArchives);
    void makeFirstCurrent(bool select);
    bool mayExtract(const QString& memberName) const;

    int32_t current_ = -1;
    bool moving_ = false; // a line is taken out and put back: no removal, no insertion
    QTimer saveTimer_;
    bool closed_ = false;
    PlayerSettings& settings_;
    FileDialogs& dialogs_;
    SongLengths lengths_;
};

// True when the file is a regular file that starts as a MIDI song does
// ("MThd", or an RMID file).
bool HasMidiSignature(const QString& path);
// True for an empty title and one of only spaces and U+0403.
bool IsBlankTitle(const QString& title);
// The text after the last '/' of a path, or the whole path.
QString BaseName(const QString& path);
