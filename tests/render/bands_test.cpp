// The split of a frame's rows into bands for several workers: whatever the previous frame's
// dirty band says (empty, inside, beyond the frame, a frame taller than the table), the bands
// hold every row once, in order, and the row table names each row's band.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/driver.h"
#include "render/bands.h"

namespace {

TEST(RowBands, HoldEveryRowOnceWhateverThePreviousBand) {
    struct Case {
        const char* name;
        uint32_t workers;
        int32_t rows, topy, bottomy;
    };
    const Case cases[] = {
        {"no previous band (empty)", 4, 480, 480, 0},
        {"a band inside the frame", 15, 480, 100, 300},
        {"a band of one row", 2, 200, 50, 50},
        {"a band beyond the frame", 8, 200, -40, 900},
        {"more workers than the most", 40, 768, 0, 767},
        {"a frame taller than the row table", 3, FRAME_MAX_ROWS + 500, 0, FRAME_MAX_ROWS + 499},
        {"a frame of one row", 16, 1, 0, 0},
    };
    for (const Case& c : cases) {
        topy = c.topy;
        bottomy = c.bottomy;
        RowBands bands;
        bands.split(c.workers, c.rows);
        const int32_t rows = std::min(c.rows, FRAME_MAX_ROWS);
        ASSERT_GE(bands.count, 2u) << c.name;
        ASSERT_LE(bands.count, BANDS_MAX) << c.name;
        EXPECT_EQ(bands.first[0], 0) << c.name;
        EXPECT_EQ(bands.first[bands.count], rows) << c.name;
        for (uint32_t b = 0; b < bands.count; b++) {
            EXPECT_LE(bands.first[b], bands.first[b + 1]) << c.name << ", band " << b;
            for (int32_t r = bands.first[b]; r < bands.first[b + 1]; r++) {
                ASSERT_EQ(bands.at_row[r], b) << c.name << ", row " << r;
            }
        }
    }
}

}  // namespace
