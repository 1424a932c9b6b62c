// libFuzzer entry for fuzz_import_plg (import_plg_target.h).
#include "fuzz/import_plg_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Done once, before any input runs; failure messages still show because FUZZ_CHECK writes to
    // stderr.
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_import_plg(data, size);
    return 0;
}
