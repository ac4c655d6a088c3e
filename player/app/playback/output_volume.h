// The sound output's volume (the wave output's, not the engine's
// amplification) as the slider, the mute button, the arrow keys and the media
// controls see it: one place that changes it and says so.
#pragma once

#include <QObject>

#include <cstdint>

class OutputVolume : public QObject {
    Q_OBJECT

public:
    explicit OutputVolume(QObject* parent = nullptr);

    // 0..100, the louder channel.
    int percent() const;
    // Both channels to `percent` (clamped to 0..100); unmutes.
    void setPercent(int percent);
    // Each channel moved by `step` of 65535, kept within range; unmutes.
    void step(int step);
    bool muted() const;
    // Muting keeps the level to come back to.
    void setMuted(bool muted);

signals:
    void changed(int percent, bool muted);

private:
    void set(uint32_t volume);

    uint32_t beforeMute_ = 0;
    bool muted_ = false;
};

// A wave output volume (left channel in the low 16 bits, right in the high)
// with each channel moved by `step` and kept within 0..65535.
uint32_t SteppedVolume(uint32_t volume, int step);
// Both channels at `percent` of 65535, rounded.
uint32_t VolumeOfPercent(int percent);
// The louder channel of a wave output volume in percent, rounded.
int PercentOfVolume(uint32_t volume);
