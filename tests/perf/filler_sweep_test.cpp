// GouraudFill_Tri against GouraudFill_Tri_reference over many random triangles: same pixels,
// same band, same working state. The triangles are made to reach the cases where a faster row
// writer could go wrong: map positions at and past the map's edges (rows that end early past
// 255, positions below 0 that the reads clamp), narrow and tall triangles with steep map
// gradients, spans of one, two and three columns, and triangles clipped on every side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "render/filler.h"

namespace {

struct Drawn {
    std::vector<unsigned char> pixels;
    int32_t topy = 0, bottomy = 0;
    int64_t state[6] = {};
};

// Draws into `frame`, prefilled so that untouched pixels show too, and keeps the outcome in
// `out`, whose buffer is reused from call to call.
void draw(void (*fill)(POLY*), const SCRVERT (&t)[3], std::vector<unsigned char>& frame, Drawn& out) {
    std::fill(frame.begin(), frame.end(), 0xA5);
    topy = 5;
    bottomy = 7;
    SCRVERT c[3] = {t[0], t[1], t[2]};
    POLY p{{&c[0], &c[1], &c[2]}};
    fill(&p);
    out.pixels.assign(frame.begin(), frame.end());
    out.topy = topy;
    out.bottomy = bottomy;
    const int64_t s[6] = {led, red, lcdx, lcdy, hscx, hscy};
    std::memcpy(out.state, s, sizeof s);
}

// A random triangle for a frame of width x height. Corners mostly in and near the frame,
// some far outside; map positions mostly in the rotated normals' range -1..255, some a little
// beyond; a share of small and thin ones.
void random_triangle(std::mt19937& random, int width, int height, SCRVERT (&t)[3]) {
    std::uniform_int_distribution<int> near_x(-width / 4, width + width / 4);
    std::uniform_int_distribution<int> near_y(-height / 4, height + height / 4);
    std::uniform_int_distribution<int> far(-40000, 40000);
    std::uniform_int_distribution<int> map_pos(-1, 255);
    std::uniform_int_distribution<int> edge_pos(240, 300);
    std::uniform_int_distribution<int> small(0, 3);
    std::uniform_int_distribution<int> kind(0, 9);
    const int k = kind(random);
    for (int c = 0; c < 3; c++) {
        t[c].x = k == 0 ? far(random) : near_x(random);
        t[c].y = k == 1 ? far(random) : near_y(random);
        t[c].u = k == 2 || k == 3 ? edge_pos(random) : map_pos(random);
        t[c].v = k == 4 || k == 3 ? edge_pos(random) : map_pos(random);
    }
    if (k >= 5 && k <= 7) {
        // Small or thin: corners within a few pixels of the first.
        for (int c = 1; c < 3; c++) {
            t[c].x = t[0].x + small(random) - (k == 7 ? 0 : 1);
            if (k != 6) t[c].y = t[0].y + small(random) * (k == 5 ? 1 : 20);
        }
    }
}

TEST(FillerSweep, MatchesTheReferenceOnRandomTriangles) {
    for (int i = 0; i < 65536; i++) map[i] = uint8_t(i * 13 + (i >> 8) * 7);
    std::mt19937 random(1234);
    // Frame sizes with the number of triangles tried in each.
    const int sizes[][3] = {{320, 200, 12000}, {64, 48, 12000}, {1024, 768, 1500}};
    int drawn_count = 0;
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        std::vector<unsigned char> frame(size_t(width) * height);
        w_screen = frame.data();
        initgour(width, height);
        Drawn expected, actual;
        for (int n = 0; n < size[2]; n++) {
            SCRVERT t[3];
            random_triangle(random, width, height, t);
            draw(GouraudFill_Tri_reference, t, frame, expected);
            draw(GouraudFill_Tri, t, frame, actual);
            if (expected.topy != 5 || expected.bottomy != 7) drawn_count++;
            ASSERT_TRUE(expected.pixels == actual.pixels && expected.topy == actual.topy &&
                        expected.bottomy == actual.bottomy &&
                        std::memcmp(expected.state, actual.state, sizeof expected.state) == 0)
                << width << "x" << height << " triangle " << n << ": (" << t[0].x << ", " << t[0].y << ", "
                << t[0].u << ", " << t[0].v << ") (" << t[1].x << ", " << t[1].y << ", " << t[1].u << ", "
                << t[1].v << ") (" << t[2].x << ", " << t[2].y << ", " << t[2].u << ", " << t[2].v << ")";
        }
    }
    w_screen = nullptr;
    EXPECT_GT(drawn_count, 15000);   // most triangles reached the frame
}

// A frame drawn in two bands, split at any row, is the whole frame: for every triangle of a
// table and every split row r, the triangle drawn into rows 0..r - 1 and r..height - 1 (each
// band with a state of its own, starting from the same band values) leaves the reference's
// pixels and, as the union of the two, its dirty band. Tall triangles, tops and middle corners
// above the frame, flat tops and bottoms, slivers and triangles far off every side all start
// somewhere inside a band that begins below their top.
TEST(FillerSweep, BandsSplitAtEveryRowMakeTheWholeFrame) {
    for (int i = 0; i < 65536; i++) map[i] = uint8_t(i * 13 + (i >> 8) * 7);
    std::mt19937 random(99);
    const int width = 64, height = 48;
    std::vector<unsigned char> frame(size_t(width) * height);
    w_screen = frame.data();
    initgour(width, height);
    std::vector<SCRVERT> table = {
        // The worked example, a tall triangle through the whole frame, tops above the frame
        // with the middle corner inside and above, flat tops and bottoms, one of zero height.
        {2, 1, 10, 10}, {15, 5, 40, 20}, {6, 10, 20, 60},
        {5, -30, 0, 0}, {60, 20, 250, 30}, {10, 90, 40, 250},
        {30, -50, 0, 0}, {-20, -5, 100, 200}, {50, 70, 255, 255},
        {0, -7, 3, 3}, {63, -7, 200, 9}, {20, 47, 90, 240},
        {10, 4, 3, 3}, {50, 30, 200, 9}, {20, 30, 90, 240},
        {-100, 12, 0, 0}, {200, 12, 255, 0}, {30, 12, 100, 100},
    };
    for (int n = 0; n < 2000; n++) {
        SCRVERT t[3];
        random_triangle(random, width, height, t);
        table.insert(table.end(), t, t + 3);
    }
    Drawn expected;
    std::vector<unsigned char> banded(frame.size());
    int split_draws = 0;
    for (size_t n = 0; n + 2 < table.size(); n += 3) {
        const SCRVERT t[3] = {table[n], table[n + 1], table[n + 2]};
        draw(GouraudFill_Tri_reference, t, frame, expected);
        for (int r = 0; r <= height; r++) {
            std::fill(frame.begin(), frame.end(), 0xA5);
            int32_t top = INT32_MAX, bottom = INT32_MIN;
            for (const auto& rows : {std::pair{0, r}, std::pair{r, height}}) {
                SCRVERT c[3] = {t[0], t[1], t[2]};
                POLY p{{&c[0], &c[1], &c[2]}};
                FillBand band{rows.first, rows.second, 5, 7, 0, 0, 0, 0, 0, 0};
                GouraudFill_Tri_band(&p, band);
                top = std::min(top, band.topy);
                bottom = std::max(bottom, band.bottomy);
            }
            split_draws++;
            ASSERT_TRUE(frame == expected.pixels && top == expected.topy && bottom == expected.bottomy)
                << "triangle " << n / 3 << " split at row " << r << ": (" << t[0].x << ", " << t[0].y
                << ", " << t[0].u << ", " << t[0].v << ") (" << t[1].x << ", " << t[1].y << ", " << t[1].u
                << ", " << t[1].v << ") (" << t[2].x << ", " << t[2].y << ", " << t[2].u << ", " << t[2].v
                << ")";
        }
    }
    w_screen = nullptr;
    EXPECT_EQ(split_draws, int(table.size() / 3) * (height + 1));
}

}  // namespace
