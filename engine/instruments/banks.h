// The instruments of the tone banks and drum sets: loading the slots a song
// needs before it plays, and freeing them after it.
#pragma once

namespace korv {

// Loads every slot of one bank that holds the wanted marker; a wanted slot
// without a patch name in a bank other than 0 marks bank 0's slot instead.
// Returns the number of wanted slots left without an instrument.
int bank_load_wanted(bool is_drum, int number);

// Loads the wanted slots of every existing bank, from bank 127 down to bank
// 0 (tone bank before drum set), so that bank 0 comes last and also loads
// what the other banks passed on to it. Returns the sum of the counts.
int banks_load_wanted();

// Frees every loaded instrument of one bank and clears its wanted markers.
void bank_release(bool is_drum, int number);

// Releases every existing bank.
void banks_release_all();

} // namespace korv
