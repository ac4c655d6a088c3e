// Names of the player's settings values, all in the group "Midi" of the
// settings file. They are the value names older installations used, so a
// settings file can be carried over unchanged.
#pragma once

#include <QLatin1StringView>

namespace MidiSettings {

inline constexpr QLatin1StringView kGroup{"Midi"};

// Engine configuration (EngineConfig, all fields but Volume).
inline constexpr QLatin1StringView kConfigFile{"ConfigFile"};
inline constexpr QLatin1StringView kRate{"Rate"};
inline constexpr QLatin1StringView kBuffers{"Buffers"};
inline constexpr QLatin1StringView kVoices{"Voices"};
inline constexpr QLatin1StringView kStereo{"Stereo"};
inline constexpr QLatin1StringView kPan{"Pan"};
inline constexpr QLatin1StringView kAntialiasing{"Antialiasing"};
inline constexpr QLatin1StringView kFreeInstrum{"FreeInstrum"};
inline constexpr QLatin1StringView k16Bits{"16Bits"};
inline constexpr QLatin1StringView kThreadPriority{"ThreadPriority"};
inline constexpr QLatin1StringView kReverbEnabled{"ReverbEnabled"};
inline constexpr QLatin1StringView kReverbDelay{"ReverbDelay"};
inline constexpr QLatin1StringView kReverbRate{"ReverbRate"};
inline constexpr QLatin1StringView kSurroundEnabled{"SurroundEnabled"};
inline constexpr QLatin1StringView kSurroundRate{"SurroundRate"};

// The engine's volume in percent (korv_get_volume / korv_set_volume).
inline constexpr QLatin1StringView kVolume{"Volume"};

// The player's own settings (PlayerSettings).
inline constexpr QLatin1StringView kRepeat{"Repeat"};
inline constexpr QLatin1StringView kKeyCtrl{"KeyCtrl"};
inline constexpr QLatin1StringView kSearchArchive{"SearchArchive"};
inline constexpr QLatin1StringView kLastFolder{"LastFolder"};

// The desktop player's own: shuffle, song notifications, the lyrics pane, and the window as
// the user left it (geometry as base64, column widths as "w1,w2", the current
// entry's line).
inline constexpr QLatin1StringView kShuffle{"Shuffle"};
inline constexpr QLatin1StringView kNotify{"Notify"};
inline constexpr QLatin1StringView kShowLyrics{"ShowLyrics"};
inline constexpr QLatin1StringView kWindowGeometry{"WindowGeometry"};
inline constexpr QLatin1StringView kColumnWidths{"ColumnWidths"};
inline constexpr QLatin1StringView kCurrentEntry{"CurrentEntry"};

// The program's own full path, written at every start and never read.
inline constexpr QLatin1StringView kPath{"Path"};

} // namespace MidiSettings
