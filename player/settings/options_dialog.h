// "Options": the synthesis settings of the engine on one page (patch-set
// configuration file, output rate, buffers, voices, volume and the on/off
// options). It edits the engine's live configuration; the settings file is
// written at exit. Settings the page does not show keep their values.
#pragma once

#include "korvsynth.h"

#include <QDialog>

#include <array>
#include <functional>
#include <utility>

struct PlayerSettings;
class QCheckBox;
class QComboBox;
class QLineEdit;

class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    // The output rates offered, in the list's order; any other rate shows as the last.
    static constexpr std::array<int32_t, 5> RATES{8000, 11025, 22050, 32000, 44100};

    // Filled from the engine's configuration and volume, and with
    // `settings` the player's own option: a notification when a song starts.
    explicit OptionsDialog(QWidget* owner, PlayerSettings* settings = nullptr);

    // Confirming applies the page field by field: a number out of its range
    // leaves its setting as it was, the others still apply.
    void accept() override;

private:
    QWidget* buildPage();
    void fill();
    void apply() const;

    QLineEdit* configFile_ = nullptr;
    QComboBox* rate_ = nullptr;
    QLineEdit* buffers_ = nullptr;
    QLineEdit* voices_ = nullptr;
    QLineEdit* volume_ = nullptr;
    std::array<std::pair<QCheckBox*, int32_t EngineConfig::*>, 7> switches_{};
    PlayerSettings* settings_;
    QCheckBox* notify_ = nullptr;
};

// Opens the options modally over `owner` once `stopPlayback` has stopped a
// song that plays or is paused and waited until the engine let go of it,
// because the engine takes a new configuration only while it plays nothing.
void OpenOptions(QWidget* owner, PlayerSettings& settings,
                 const std::function<void()>& stopPlayback);
