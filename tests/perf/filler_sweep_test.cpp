// GouraudFill_Tri against GouraudFill_Tri_reference over many random triangles: same pixels,
// same band, same working state. The triangles are made to reach the cases where a faster row
// writer could go wrong: map positions at and past the map's edges (rows that end early past
// 255, positions below 0 that the reads clamp), narrow and tall triangles with steep map
// gradients, spans of one, two and three columns, and triangles clipped on every side.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "render/envmap.h"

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
        // Corners mostly in and near the frame, some far outside; map positions mostly in
        // the rotated normals' range -1..255, some a little beyond.
        std::uniform_int_distribution<int> near_x(-width / 4, width + width / 4);
        std::uniform_int_distribution<int> near_y(-height / 4, height + height / 4);
        std::uniform_int_distribution<int> far(-40000, 40000);
        std::uniform_int_distribution<int> map_pos(-1, 255);
        std::uniform_int_distribution<int> edge_pos(240, 300);
        std::uniform_int_distribution<int> small(0, 3);
        std::uniform_int_distribution<int> kind(0, 9);
        Drawn expected, actual;
        for (int n = 0; n < size[2]; n++) {
            SCRVERT t[3];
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

}  // namespace
