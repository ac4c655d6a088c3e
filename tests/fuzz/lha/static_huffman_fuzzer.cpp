// Static Huffman blocks: "-lh3-" to "-lh7-".
#include "decoder_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::decode_input(data, size, {"-lh3-", "-lh4-", "-lh5-", "-lh6-", "-lh7-"});
    return 0;
}
