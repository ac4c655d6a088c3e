/*
 * Resolves the wanted markers in the tone bank and drum set tables into instruments read by
 * patch_load, and frees them again. The tables are the shared state: a slot's pointer is null, the
 * marker or a loaded instrument, and loading touches only marked slots. Nameless slots hand their
 * marker to bank 0, so bank 0 has to be loaded after the others.
 */
#include "instruments/banks.h"

#include "core/control.h"
#include "core/records.h"
#include "instruments/patch_loader.h"

namespace korv {
namespace {

constexpr int BANK_COUNT = 128;

PatchBank* find_bank(bool is_drum, int number) {
    if (number < 0 || number >= BANK_COUNT) return nullptr;
    return bank_table(is_drum)[number];
}

const char* bank_kind(bool is_drum) {
    return is_drum ? "drum set" : "tone bank";
}

// Drum sets play each note at its own pitch without loop or envelope unless
// the slot says otherwise; tone banks take the patch as it is.
PatchOptions slot_options(const PatchSlot& slot, bool is_drum, int index) {
    // Only -1 counts as not given, so an explicit 0 survives: a drum slot with strip_loop 0 keeps
    // its loop, while -1 becomes 1 and removes it.
    const auto given_or = [](int32_t option, int32_t fallback) {
        return option != -1 ? option : fallback;
    };
    PatchOptions options;
    options.pan = slot.pan;
    options.amp = slot.amp;
    options.note = given_or(slot.note, is_drum ? index : -1);
    options.strip_loop = given_or(slot.strip_loop, is_drum ? 1 : -1);
    options.strip_env = given_or(slot.strip_env, is_drum ? 1 : -1);
    options.strip_tail = slot.strip_tail;
    return options;
}

// A wanted slot without a patch name: bank 0's slot of the same kind plays
// instead, so it is marked for loading when bank 0's turn comes.
void pass_to_first_bank(bool is_drum, int number, int index) {
    const bool first = number == 0;
    control.message(Warning, first ? 0 : 1, "No instrument mapped to %s %d, program %d%s",
                    bank_kind(is_drum), number, index,
                    first ? " - this instrument will not be heard" : "");
    if (first) return;
    PatchSlot& fallback = (*bank_table(is_drum)[0])[index];
    // An instrument already loaded in bank 0 must not be overwritten by the marker, or its pointer
    // would be lost.
    if (fallback.instrument == nullptr) fallback.instrument = WANTED_INSTRUMENT;
}

} // namespace

int bank_load_wanted(bool is_drum, int number) {
    PatchBank* bank = find_bank(is_drum, number);
    if (bank == nullptr) {
        control.message(Error, 0, "Huh. Tried to load instruments in non-existent %s %d",
                        is_drum ? "drumset" : "tone bank", number);
        return 0;
    }
    int missing = 0;
    for (int i = 0; i < BANK_COUNT; ++i) {
        PatchSlot& slot = (*bank)[i];
        if (slot.instrument != WANTED_INSTRUMENT) continue;
        if (slot.name.empty()) {
            pass_to_first_bank(is_drum, number, i);
            // Clearing the marker stops a repeated call from counting this slot again. It counts
            // as missing here even if bank 0 later loads its own slot.
            slot.instrument = nullptr;
            ++missing;
            continue;
        }
        // A failed load stores null over the marker, so the slot is not tried again until
        // something marks it anew.
        slot.instrument = patch_load(slot.name.c_str(), slot_options(slot, is_drum, i));
        if (slot.instrument == nullptr) {
            control.message(Error, 0, "Couldn't load instrument %s (%s %d, program %d)",
                            slot.name.c_str(), bank_kind(is_drum), number, i);
            ++missing;
        }
    }
    return missing;
}

int banks_load_wanted() {
    int missing = 0;
    for (int number = BANK_COUNT - 1; number >= 0; --number) {
        // Absent banks are skipped here because bank_load_wanted would report them as errors.
        if (tone_banks[number] != nullptr) missing += bank_load_wanted(false, number);
        if (drum_sets[number] != nullptr) missing += bank_load_wanted(true, number);
    }
    return missing;
}

void bank_release(bool is_drum, int number) {
    PatchBank* bank = find_bank(is_drum, number);
    if (bank == nullptr) return;
    for (PatchSlot& slot : *bank) {
        instrument_free(slot.instrument);
        // Without this reset a second release would free the same instrument twice.
        slot.instrument = nullptr;
    }
}

void banks_release_all() {
    for (int number = BANK_COUNT - 1; number >= 0; --number) {
        bank_release(false, number);
        bank_release(true, number);
    }
}

} // namespace korv
