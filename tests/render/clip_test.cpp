// The line clipper of the wireframe view: outcodes, the worked segments of a 40 by 30 frame,
// far-off endpoints against an independent check, and what mvgaline draws and widens.
#include <cmath>
#include <climits>
#include <random>

#include "render_fixture.h"
#include "support/support.h"

namespace {

class ClipTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        MAXX = 39;
        MAXY = 29;
    }
};

TEST_F(ClipTest, OutcodesOverAGridAroundTheFrame) {
    for (long y = -3; y <= MAXY + 3; y++) {
        for (long x = -3; x <= MAXX + 3; x++) {
            char expected = char((x < 0 ? 1 : 0) | (x > MAXX ? 2 : 0) | (y < 0 ? 4 : 0) | (y > MAXY ? 8 : 0));
            char c = 99;
            code(x, y, &c);
            ASSERT_EQ(c, expected) << x << ", " << y;
        }
    }
    char c = 99;
    code(LONG_MIN, LONG_MAX, &c);
    EXPECT_EQ(c, OUT_LEFT | OUT_BOTTOM);
}

struct Segment {
    int32_t x1, y1, x2, y2;
};

struct ClipCase {
    const char* name;
    Segment in;
    bool drawn;
    Segment out;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class Clipping : public ClipTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clipping, MovesTheEndpointsOntoTheFrame) {
    const ClipCase& c = GetParam();
    Segment s = c.in;
    ASSERT_EQ(clip_segment(s.x1, s.y1, s.x2, s.y2), c.drawn);
    if (!c.drawn) return;
    EXPECT_EQ(s.x1, c.out.x1);
    EXPECT_EQ(s.y1, c.out.y1);
    EXPECT_EQ(s.x2, c.out.x2);
    EXPECT_EQ(s.y2, c.out.y2);
}

INSTANTIATE_TEST_SUITE_P(
    Frame40By30, Clipping,
    ::testing::Values(
        ClipCase{"inside", {3, 4, 38, 20}, true, {3, 4, 38, 20}},
        ClipCase{"on_the_corners", {0, 0, 39, 29}, true, {0, 0, 39, 29}},
        ClipCase{"left", {-10, 5, 30, 25}, true, {0, 10, 30, 25}},
        ClipCase{"through_top_and_bottom", {10, -20, 10, 50}, true, {10, 0, 10, 29}},
        // The first endpoint goes onto the left side (0, -8), then onto the top (30, 0).
        ClipCase{"corner_region", {-10, -10, 50, 5}, true, {30, 0, 39, 2}},
        // With the first endpoint inside, the second one moves: onto the right side at
        // (39, 39), then onto the bottom.
        ClipCase{"second_endpoint_moves", {20, 20, 60, 60}, true, {20, 20, 29, 29}},
        // The quotient -60 / 11 truncates toward zero (-5) before the start is added.
        ClipCase{"negative_quotient", {-3, 20, 8, 0}, true, {0, 15, 8, 0}},
        ClipCase{"both_left", {-1, -100, -200, 100}, false, {}},
        ClipCase{"both_right", {40, 0, 1000, 29}, false, {}},
        ClipCase{"both_above", {-50, -1, 90, -1}, false, {}},
        ClipCase{"both_below", {0, 30, 39, 3000}, false, {}},
        // Past the corner: outside two different sides, yet the line misses the frame.
        ClipCase{"misses_the_corner", {-10, 5, 5, -10}, false, {}}),
    CaseName());

// Cohen-Sutherland with the same sides, order and intersection formulas, in 128-bit
// arithmetic throughout; gives up (answering -1) after 16 rounds.
__extension__ typedef __int128 wide;

int reference_clip(Segment& s, wide maxx, wide maxy) {
    wide x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
    auto outcode = [&](wide x, wide y) {
        return (x < 0 ? 1 : x > maxx ? 2 : 0) | (y < 0 ? 4 : y > maxy ? 8 : 0);
    };
    for (int round = 0; round < 16; round++) {
        int c1 = outcode(x1, y1), c2 = outcode(x2, y2);
        if ((c1 | c2) == 0) {
            s = {int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2)};
            return 1;
        }
        if (c1 & c2) return 0;
        int oc = c1 ? c1 : c2;
        wide x, y;
        if (oc & 1) {
            x = 0;
            y = y1 + (y2 - y1) * (0 - x1) / (x2 - x1);
        } else if (oc & 2) {
            x = maxx;
            y = y1 + (y2 - y1) * (maxx - x1) / (x2 - x1);
        } else if (oc & 8) {
            y = maxy;
            x = x1 + (x2 - x1) * (maxy - y1) / (y2 - y1);
        } else {
            y = 0;
            x = x1 + (x2 - x1) * (0 - y1) / (y2 - y1);
        }
        (c1 ? x1 : x2) = x;
        (c1 ? y1 : y2) = y;
    }
    return -1;
}

// Distance of (px, py) from the infinite line through the segment.
long double line_distance(const Segment& s, int32_t px, int32_t py) {
    long double dx = (long double)s.x2 - s.x1, dy = (long double)s.y2 - s.y1;
    if (dx == 0 && dy == 0) return std::hypot((long double)px - s.x1, (long double)py - s.y1);
    long double cross = dx * ((long double)py - s.y1) - dy * ((long double)px - s.x1);
    return std::fabs(cross) / std::sqrt(dx * dx + dy * dy);
}

// Whether the segment passes through the frame shrunk by `margin` on every side, by
// parametric clipping in long double.
bool crosses_frame(const Segment& s, long double margin) {
    long double t0 = 0, t1 = 1;
    long double dx = (long double)s.x2 - s.x1, dy = (long double)s.y2 - s.y1;
    long double p[4] = {-dx, dx, -dy, dy};
    long double q[4] = {s.x1 - margin, MAXX - margin - s.x1, s.y1 - margin, MAXY - margin - s.y1};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        long double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
    }
    return t0 <= t1;
}

TEST_F(ClipTest, FarEndpointsClipExactlyIntoTheFrame) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> full(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> near(-60, 100);
    const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 39, 40, INT32_MAX - 1, INT32_MAX};
    auto pick = [&](int kind) -> int32_t {
        switch (kind) {
            case 0: return int32_t(full(random));
            case 1: return near(random);
            default: return extremes[random() % std::size(extremes)];
        }
    };
    const int32_t frames[][2] = {{39, 29}, {319, 199}, {1023, 767}, {0, 0}};
    int drawn = 0;
    for (int i = 0; i < 400000; i++) {
        MAXX = frames[i % 4][0];
        MAXY = frames[i % 4][1];
        const int kind = int(random() % 9);
        Segment in{pick(kind % 3), pick(kind / 3), pick(kind / 3), pick(kind % 3)};
        Segment got = in, expected = in;
        const bool accepted = clip_segment(got.x1, got.y1, got.x2, got.y2);
        const int reference = reference_clip(expected, MAXX, MAXY);
        ASSERT_NE(reference, -1) << "reference did not end";
        ASSERT_EQ(accepted, reference == 1)
            << in.x1 << "," << in.y1 << " " << in.x2 << "," << in.y2 << " in " << MAXX << "x" << MAXY;
        if (!accepted) {
            // A rejected segment does not pass through the frame's interior.
            ASSERT_FALSE(crosses_frame(in, 1.0L)) << in.x1 << "," << in.y1 << " " << in.x2 << "," << in.y2;
            continue;
        }
        drawn++;
        ASSERT_EQ(got.x1, expected.x1);
        ASSERT_EQ(got.y1, expected.y1);
        ASSERT_EQ(got.x2, expected.x2);
        ASSERT_EQ(got.y2, expected.y2);
        for (auto [x, y] : {std::pair{got.x1, got.y1}, std::pair{got.x2, got.y2}}) {
            ASSERT_TRUE(x >= 0 && x <= MAXX && y >= 0 && y <= MAXY) << x << "," << y;
            // Each endpoint is on the original line within the truncations of two clips.
            ASSERT_LT(line_distance(in, x, y), 2.0L) << in.x1 << "," << in.y1 << " " << in.x2 << "," << in.y2;
        }
    }
    EXPECT_GT(drawn, 20000);
}

TEST_F(ClipTest, MvgalineDrawsTheClippedPartAndWidensTheBand) {
    struct Row {
        Segment in;
        Segment drawn;
        int32_t top, bottom;
    } rows[] = {
        {{3, 4, 38, 20}, {3, 4, 38, 20}, 4, 20},
        {{-10, 5, 30, 25}, {0, 10, 30, 25}, 10, 25},
        {{10, -20, 10, 50}, {10, 0, 10, 29}, 0, 29},
        {{-10, -10, 50, 5}, {30, 0, 39, 2}, 0, 2},
        {{30, 25, 5, 2}, {30, 25, 5, 2}, 2, 25},   // upward: the band runs from y2 to y1
    };
    for (const Row& r : rows) {
        std::fill(screen->Buffer, screen->Buffer + 64000, 0);
        topy = 200;
        bottomy = 0;
        mvgaline(r.in.x1, r.in.y1, r.in.x2, r.in.y2, char(255));
        EXPECT_EQ(topy, r.top);
        EXPECT_EQ(bottomy, r.bottom);
        Picture expected(320, 200);
        expected.line(r.drawn.x1, r.drawn.y1, r.drawn.x2, r.drawn.y2, 255);
        EXPECT_TRUE(std::equal(expected.pixels.begin(), expected.pixels.end(), screen->Buffer))
            << "pixels of " << r.in.x1 << "," << r.in.y1 << " " << r.in.x2 << "," << r.in.y2;
    }
}

TEST_F(ClipTest, NothingDrawnLeavesTheBandAlone) {
    topy = 7;
    bottomy = 9;
    mvgaline(-5, 0, -1, 200, char(255));
    mvgaline(LONG_MIN, LONG_MIN, LONG_MAX, LONG_MIN, char(255));
    EXPECT_EQ(topy, 7);
    EXPECT_EQ(bottomy, 9);
    EXPECT_TRUE(std::all_of(screen->Buffer, screen->Buffer + 64000, [](uint8_t b) { return b == 0; }));
}

TEST_F(ClipTest, TheWidestSegmentStaysInTheFrame) {
    // Corner to corner of the 32-bit plane, and wider arguments held at its ends.
    topy = 200;
    bottomy = 0;
    mvgaline(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, char(255));
    mvgaline(LONG_MAX, LONG_MIN, LONG_MIN, LONG_MAX, char(255));
    EXPECT_EQ(topy, 0);
    EXPECT_EQ(bottomy, 29);
    for (int y = 0; y < 200; y++) {
        for (int x = 0; x < 320; x++) {
            if (screen->Buffer[y * 320 + x] != 0) {
                ASSERT_TRUE(x <= 39 && y <= 29) << x << "," << y;
            }
        }
    }
}

}  // namespace
