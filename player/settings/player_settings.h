// The player's own settings and the reading and writing of every persisted
// value: the engine configuration, the engine volume and PlayerSettings.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

enum RepeatMode : int32_t { RepeatNone = 0, RepeatAll = 1, RepeatOne = 2 };

struct PlayerSettings {
    int32_t Repeat = RepeatNone;
    int32_t KeyCtrl = 0;       // the arrow and action keys drive playback
    int32_t SearchArchive = 0; // adding a folder also adds its archives' songs
    QString LastFolder;        // starting folder of the file dialogs
    int32_t Shuffle = 0;       // play the list in a random order, each entry once a round
    int32_t Notify = 0;        // a desktop notification when a song starts unseen
    int32_t ShowLyrics = 0;    // the lyrics pane, for songs with words (karaoke songs set it)
    QByteArray WindowGeometry; // as QWidget::saveGeometry gives it
    QList<int> ColumnWidths;   // the playlist's columns, in pixels
    int32_t CurrentEntry = -1; // the current entry's line at the last close
};

// Reads every value from the settings file (a missing one keeps its default,
// nothing is range-tested), then hands the engine its configuration and its
// volume. Called once, after korv_init and before the main window exists.
void LoadSettings(PlayerSettings& settings, const QString& file);

// Writes every value, the engine's taken back from the engine. Called once at
// exit, after the main window is gone and before korv_term.
void SaveSettings(const PlayerSettings& settings, const QString& file);

// Records the program's own full path ("Path"); done at every start.
void WriteProgramPath(const QString& programPath, const QString& file);
