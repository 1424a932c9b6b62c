// The vector span writer against the span loop's own formula: the same bytes for every
// length (whole steps of eight, the rest, none), for positions anywhere on the map up to its
// last texel, and nothing written past the row.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "envmapfile/envmapfile.h"
#include "render/vector_span.h"

namespace {

TEST(VectorSpan, WritesTheSpanLoopsBytes) {
    if (!span_vector_ready()) GTEST_SKIP() << "this processor has no vector span writer";
    for (int i = 0; i < 65536; i++) map[i] = static_cast<unsigned char>(i * 7 + (i >> 8) * 13);
    std::mt19937 random(17);
    constexpr int64_t GUARD = 16;
    std::vector<unsigned char> row;
    for (int64_t n : {0, 1, 7, 8, 9, 15, 16, 31, 32, 33, 63, 64, 100, 1023}) {
        for (int trial = 0; trial < 200; trial++) {
            // Steps within what keeps every position's integer part in 0..255 over n pixels,
            // from a start anywhere on the map; the first trials run along the map's last row
            // and column up to the very last texel.
            const uint32_t limit = 256u << 16;
            uint32_t u = random() % limit, v = random() % limit;
            if (trial < 4) {
                u = trial & 1 ? limit - 1 : limit - 1 - uint32_t(n) * 300;
                v = trial & 2 ? limit - 1 : 255u << 16;
            }
            const uint32_t room_u = n > 1 ? (limit - 1 - u) / uint32_t(n) : limit;
            const uint32_t room_v = n > 1 ? (limit - 1 - v) / uint32_t(n) : limit;
            const uint32_t du = trial < 4 ? 0 : random() % (room_u + 1);
            const uint32_t dv = trial < 4 ? 0 : random() % (room_v + 1);
            row.assign(size_t(n + GUARD), 0xA5);
            span_vector(row.data(), n, u, v, du, dv);
            uint32_t hu = u, hv = v;
            for (int64_t i = 0; i < n; i++) {
                ASSERT_EQ(row[size_t(i)], map[((hv >> 8) & 0xFF00) | (hu >> 16)])
                    << "n " << n << " pixel " << i << " u " << u << " v " << v << " du " << du << " dv " << dv;
                hu += du;
                hv += dv;
            }
            for (int64_t i = n; i < n + GUARD; i++) ASSERT_EQ(row[size_t(i)], 0xA5) << "written past the row, n " << n;
        }
    }
}

}  // namespace
