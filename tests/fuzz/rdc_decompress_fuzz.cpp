// libFuzzer entry for fuzz_rdc_decompress (envmap_target.h).
#include "fuzz/envmap_target.h"

// Silences stdout once at startup, before libFuzzer hands over inputs; failures surface through
// aborts, not return values.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_rdc_decompress(data, size);
    return 0;
}
