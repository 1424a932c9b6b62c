// Limits every layer of the program shares: the most frame rows its row tables describe, and
// the conversion of a wide integer into 32 bits held at the ends of the range.
#pragma once

#include <cstdint>

// Rows of every per-row table (the kit's VESAoffst, start-up's offst, the filler's YADDtable):
// the most rows a frame may have. The largest mode offered has 768. Change all three together
// by changing this one.
constexpr int FRAME_MAX_ROWS = 1024;

// `v` as an int32, held at INT32_MIN or INT32_MAX when it lies beyond them. Used wherever a
// 64-bit intermediate (a projected coordinate, a view product, a parsed number) is stored into
// one of the program's 32-bit values, so that a huge value saturates instead of wrapping.
constexpr int32_t hold_int32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}
