// The LArc methods and the stored ones: "-lzs-", "-lz5-", "-lh0-", "-lz4-".
#include "decoder_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::decode_input(data, size, {"-lzs-", "-lz5-", "-lh0-", "-lz4-"});
    return 0;
}
