// The playlist: the songs in the list control (the list is the store; each
// line's item carries its entry), the current entry, the playlist files, and
// the archive members, which are extracted into the private temporary folder
// while they are current.
#pragma once

#include "app/playlist/playlist_entry.h"

#include <QString>

#include <cstdint>

class CommandStates;
class DisplayStrip;
class FileDialogs;
class QListWidget;
struct PlayerSettings;

class Playlist {
public:
    // `tempFolder` receives extracted members; when empty, none is extracted.
    Playlist(QListWidget* listView, DisplayStrip& display, CommandStates& commands,
             PlayerSettings& settings, FileDialogs& dialogs, QString tempFolder);

    QListWidget* const listView;
    int32_t stopRequested = 0; // a stop by command: the next end of song does not advance
    int32_t current = -1;      // index of the current entry, -1 for none
    const QString tempFolder;

    int count() const;
    // The entry of line `index`; null when there is no such line.
    PlaylistEntry* entryAt(int index) const;
    // The first selected line, -1 for none.
    int selectedLine() const;
    int selectedCount() const;
    // The file the engine plays for an entry: its path, or a member's extracted file.
    QString PlayPath(const PlaylistEntry& entry) const;

    void AddFile(const QString& path);
    void AddArchive(const QString& archive);
    void AddArchiveMember(const QString& archive, uint32_t headerOffset, const QString& memberName);
    void AddFolder();
    void OpenFiles();
    void OpenPlaylist();
    void SavePlaylist();
    void LoadM3u(const QString& file);
    void SaveM3u(const QString& file) const;

    void DeleteSelected();
    void MoveUp();
    void MoveDown();
    void ClearAll();

    void MakeCurrent();
    void LeaveCurrent();
    void ReanchorCurrent();
    void ExtractMember(const QString& archive, uint32_t headerOffset, const QString& memberName);
    // Deletes a member's extracted file; a name that would reach outside the
    // temporary folder deletes nothing.
    void RemoveExtractedFile(const PlaylistEntry& entry) const;

    // Start: the command-line file alone (made current; the caller plays it),
    // or else the default playlist.
    void Start(const QString& commandLinePath);
    // Close: leaves the current entry, saves the default playlist, empties the list.
    void Close();

private:
    void append(const PlaylistEntry& entry, const QString& title, const QString& name);
    void moveSelected(int step);
    void makeFirstCurrent(bool select);
    bool mayExtract(const QString& memberName) const;

    DisplayStrip& display_;
    CommandStates& commands_;
    PlayerSettings& settings_;
    FileDialogs& dialogs_;
};

// True when the file is a regular file that starts as a MIDI song does
// ("MThd", or an RMID file).
bool HasMidiSignature(const QString& path);
// True for an empty title and one of only spaces and U+0403.
bool IsBlankTitle(const QString& title);
// The text after the last '/' of a path, or the whole path.
QString BaseName(const QString& path);
