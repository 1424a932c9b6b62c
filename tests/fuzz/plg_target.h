// The PLG loader on arbitrary bytes: it returns 0 or one of its codes, and a model it accepts
// keeps the store's promises (counts within capacity, corners naming stored vertices,
// coordinates within the renderer's bound, radius their largest magnitude).
#pragma once

#include <cmath>

#include "fuzz/fuzz_support.h"
#include "scene/scene.h"

// The first byte picks the scale; the rest is the model file.
inline void fuzz_plg(const uint8_t* data, size_t size) {
    static const bool ready = trans != nullptr || scene_allocate();
    FUZZ_CHECK(ready, "the scene store could not be allocated");

    static const float SCALES[] = {1.0f, 2.0f, 0.5f, 1000.0f, 1e-3f, -1.0f, 1e30f, 4096.0f};
    FuzzReader reader(data, size);
    scal = SCALES[reader.byte() % (sizeof SCALES / sizeof SCALES[0])];
    std::FILE* file = fuzz_open_bytes(reader.rest(), reader.left());
    FUZZ_CHECK(file != nullptr, "no stream over %zu bytes", reader.left());

    const int result = load_plg(file);
    if (result != 0) {
        std::fclose(file);   // the loader leaves the file open on a failure
        FUZZ_CHECK(result == -1 || (result <= -4 && result >= PLG_WORD_TOO_LONG),
                   "unknown loader result %d", result);
        FUZZ_CHECK(plg_error_line(result) != nullptr, "no message for loader result %d", result);
        return;
    }
    FUZZ_CHECK(totalvertex <= uint32_t(MAXVERTICES), "totalvertex %u", totalvertex);
    FUZZ_CHECK(Numb <= uint32_t(MAXPOLYS), "Numb %u", Numb);
    int32_t largest = 0;
    for (uint32_t i = 0; i < 3 * totalvertex; i++) {
        const int32_t c = vertex[i];
        FUZZ_CHECK(c >= -PLG_COORD_LIMIT && c <= PLG_COORD_LIMIT, "coordinate %d", c);
        largest = std::max(largest, c < 0 ? -c : c);
    }
    FUZZ_CHECK(radius == largest, "radius %d, largest coordinate %d", radius, largest);
    for (uint32_t k = 0; k < 3 * Numb; k++) {
        FUZZ_CHECK(wpoly[k] >= 0 && uint32_t(wpoly[k]) < totalvertex,
                   "triangle %u corner %d of %u vertices", k / 3, wpoly[k], totalvertex);
    }
}
