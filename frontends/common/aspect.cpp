// Rows of the 4:3 picture.
#include "frontends/common/aspect.h"

#include <algorithm>
#include <cstdint>

int display_height(int mode_width) { return mode_width * 3 / 4; }

int display_source_row(int display_row, int mode_height, int shown_height) {
    if (shown_height <= 0) return 0;
    // Doubling both sides keeps the half-row centre in whole numbers: row 3 of 240 over 200 rows
    // gives 7 * 200 / 480 = 2.
    int64_t row = (int64_t(2 * display_row + 1) * mode_height) / (int64_t(2) * shown_height);
    return int(std::clamp<int64_t>(row, 0, mode_height - 1));
}
