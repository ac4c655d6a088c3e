// The application record: made before the main window and gone after it.
// Making it starts the engine and loads the settings, which configure the
// engine; destroying it saves the settings and ends the engine, which stops
// a song still playing.
#pragma once

#include "settings/player_settings.h"

#include <QString>

class PlayerApp {
public:
    explicit PlayerApp(QString settingsFile);
    ~PlayerApp();
    PlayerApp(const PlayerApp&) = delete;
    PlayerApp& operator=(const PlayerApp&) = delete;

    const QString settingsFile;
    PlayerSettings settings;
};
