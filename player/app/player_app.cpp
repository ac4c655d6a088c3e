/*
 * Starts the engine before loading the settings, and saves them before ending it.
 */
#include "app/player_app.h"

#include "korvsynth.h"

#include <utility>

PlayerApp::PlayerApp(QString file) : settingsFile(std::move(file)) {
    korv_init();
    LoadSettings(settings, settingsFile);
}

PlayerApp::~PlayerApp() {
    SaveSettings(settings, settingsFile);
    korv_term();
}
