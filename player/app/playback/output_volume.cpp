/*
 * Turns percentages, steps and muting into one packed level for the platform's wave output.
 * Changes end in set(), which writes the level before it emits changed(). While muted the output
 * is at 0, so percent() and step() work from beforeMute_ instead.
 */
#include "app/playback/output_volume.h"

#include "platform/wave_out.h"

#include <algorithm>

namespace {

constexpr int FULL = 0xFFFF;

uint32_t steppedChannel(uint32_t level, int step) {
    return static_cast<uint32_t>(std::clamp(static_cast<int>(level) + step, 0, FULL));
}

} // namespace

uint32_t SteppedVolume(uint32_t volume, int step) {
    return steppedChannel(volume & 0xFFFF, step) | steppedChannel(volume >> 16, step) << 16;
}

uint32_t VolumeOfPercent(int percent) {
    // Adding 50 rounds to the nearest level: 50 percent gives 3276800 / 100 = 32768.
    const auto level = static_cast<uint32_t>((std::clamp(percent, 0, 100) * FULL + 50) / 100);
    return level | level << 16;
}

int PercentOfVolume(uint32_t volume) {
    const auto louder = static_cast<int>(std::max(volume & 0xFFFF, volume >> 16));
    return (louder * 100 + FULL / 2) / FULL;
}

OutputVolume::OutputVolume(QObject* parent) : QObject(parent) {}

int OutputVolume::percent() const {
    return PercentOfVolume(muted_ ? beforeMute_ : platform::wave_out_get_volume());
}

void OutputVolume::setPercent(int percent) {
    muted_ = false;
    set(VolumeOfPercent(percent));
}

void OutputVolume::step(int step) {
    const uint32_t from = muted_ ? beforeMute_ : platform::wave_out_get_volume();
    muted_ = false;
    set(SteppedVolume(from, step));
}

bool OutputVolume::muted() const {
    return muted_;
}

void OutputVolume::setMuted(bool muted) {
    // A second mute must stop here, or it would save the muted output's 0 as the level to come
    // back to.
    if (muted == muted_) return;
    if (muted) beforeMute_ = platform::wave_out_get_volume();
    muted_ = muted;
    set(muted ? 0 : beforeMute_);
}

void OutputVolume::set(uint32_t volume) {
    platform::wave_out_set_volume(volume);
    emit changed(percent(), muted_);
}
