/*
 * Holds the synthesis state shared across the process in fixed-size tables, and creates what is
 * sized or needed at run time: zeroed sample memory and further banks.
 */
#include "core/records.h"

#include <cstring>

namespace korv {
namespace {
PatchBank first_tone_bank;
PatchBank first_drum_set;
} // namespace

std::array<PatchBank*, 128> tone_banks = {&first_tone_bank};
std::array<PatchBank*, 128> drum_sets = {&first_drum_set};
std::array<ChannelState, 16> channels;
std::array<VoiceState, VOICE_TABLE_SIZE> voices;
std::array<MixValue, 2 * std::size_t{BLOCK_FRAMES}> mix_buffer;
std::array<int16_t, BLOCK_FRAMES> voice_scratch;

SampleFrames::SampleFrames(int32_t frames) {
    // For 100 frames this allocates 1 + 100 + 19 = 120 elements, and data() points at element 1,
    // so index -1 stays readable.
    const auto total = static_cast<std::size_t>(MARGIN_BEFORE) + static_cast<std::size_t>(frames) +
                       static_cast<std::size_t>(MARGIN_AFTER);
    storage_ = checked_array<int16_t>(total);
    std::memset(storage_.get(), 0, total * sizeof(int16_t));
    frames_ = storage_.get() + MARGIN_BEFORE;
    size_ = frames;
}

PatchBank& bank_create(bool is_drum, int number) {
    // A reference to the table entry itself, so the assignment below also registers the new bank;
    // `number` must be 0..127.
    PatchBank*& bank = bank_table(is_drum)[number];
    // Created banks live as long as the library, like the two first ones.
    if (bank == nullptr) bank = new PatchBank{};
    return *bank;
}

void channel_reset_controllers(ChannelState& channel) {
    channel.volume = 90;
    channel.sustain = 0;
    channel.bend = 8192;
    channel.expression = 127;
    channel.bend_ratio = 0.0;
}

} // namespace korv
