// libFuzzer entry for fuzz_envmap_read (envmap_target.h).
#include "fuzz/envmap_target.h"

// Silences stdout once before the first input, then hands each input to the target unchanged.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_envmap_read(data, size);
    return 0;
}
