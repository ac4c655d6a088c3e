// Adaptive Huffman: "-lh1-" and "-lh2-".
#include "decoder_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::decode_input(data, size, {"-lh1-", "-lh2-"});
    return 0;
}
