// The split of a frame's rows into bands.
#include "render/bands.h"

#include <algorithm>

#include "driver/driver.h"

BandLists<uint32_t, MAXPOLYS> band_items;

void RowBands::split(uint32_t workers, int32_t rows) {
    count = std::clamp(workers, 1u, WORKERS_MAX) * BANDS_PER_WORKER;
    rows = std::clamp(rows, 1, FRAME_MAX_ROWS);
    int64_t top = topy, end = int64_t(bottomy) + 1;
    // An empty or inverted dirty band (bottomy < topy) also lands here, since its height is below
    // count.
    if (top < 0 || end > rows || end - top < int64_t(count)) {
        top = 0;
        end = rows;
    }
    // With 4 bands, 480 rows and dirty rows 100..199 this gives 100, 125, 150, 175, 200; the ends
    // then become 0 and 480.
    for (uint32_t b = 0; b <= count; b++) first[b] = int32_t(top + (end - top) * b / count);
    first[0] = 0;
    first[count] = rows;
    for (uint32_t b = 0; b < count; b++) {
        for (int32_t r = first[b]; r < first[b + 1]; r++) at_row[r] = uint8_t(b);
    }
}
