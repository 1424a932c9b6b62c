// libFuzzer entry for fuzz_import_mesh (import_mesh_target.h).
#include "fuzz/import_mesh_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_import_mesh(data, size);
    // Reached only when no check failed, since FUZZ_CHECK aborts the process instead of returning.
    return 0;
}
