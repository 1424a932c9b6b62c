// libFuzzer entry for fuzz_filler (filler_target.h).
#include "fuzz/filler_target.h"

// Start-up silences stdout; each input then makes one fuzz_filler call, and 0 reports it as
// accepted.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_filler(data, size);
    return 0;
}
