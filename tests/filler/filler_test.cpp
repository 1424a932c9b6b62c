// Tests of the triangle filler: spans, map positions, clipping, rejection, the band and the
// texel guard, observed as pixels of a small guarded frame buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "render/filler.h"

namespace {

// One drawn row: the written columns xl..xr (contiguous) and the integer u, v at xl.
struct RowSpan {
    int row, xl, xr, u, v;
    bool operator==(const RowSpan&) const = default;
};
std::ostream& operator<<(std::ostream& os, const RowSpan& s) {
    return os << "{row " << s.row << ": " << s.xl << ".." << s.xr << " at (" << s.u << ","
              << s.v << ")}";
}

struct Band {
    int32_t top, bottom;
    bool operator==(const Band&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Band& b) {
    return os << "{" << b.top << ", " << b.bottom << "}";
}

// Which pixels a triangle wrote and which map position each one shows.
struct Picture {
    int width = 0, height = 0;
    std::vector<int> u, v;   // per pixel; -1 where nothing was written
    int u_at(int row, int col) const { return u[size_t(row * width + col)]; }
    int v_at(int row, int col) const { return v[size_t(row * width + col)]; }
};

constexpr unsigned char UNTOUCHED = 0xA5;   // frame and guard bytes before a fill
constexpr int GUARD = 1 << 16;             // guard bytes on both sides of the frame

class Filler : public testing::Test {
protected:
    void SetUp() override { use_frame(20, 12); }

    void TearDown() override {
        auto untouched = [](unsigned char b) { return b == UNTOUCHED; };
        EXPECT_TRUE(std::all_of(memory_.begin(), memory_.begin() + GUARD, untouched))
            << "a write before the frame";
        EXPECT_TRUE(std::all_of(memory_.end() - GUARD, memory_.end(), untouched))
            << "a write after the frame";
    }

    // A frame of width x height with guard bytes around it; the band starts empty.
    void use_frame(int width, int height) {
        width_ = width;
        height_ = height;
        memory_.assign(size_t(width) * size_t(height) + 2 * GUARD, UNTOUCHED);
        w_screen = memory_.data() + GUARD;
        initgour(width, height);
        band_before = {height, 0};
    }

    // Fills the triangle three times from the same band: with an all-zero map (which pixels
    // are written: they turn from UNTOUCHED to 0), with a map whose texel (u, v) holds u, and
    // with one that holds v. Leaves the band in `band` and the working state as the last fill
    // left it.
    Picture draw(SCRVERT a, SCRVERT b, SCRVERT c) {
        Picture picture;
        picture.width = width_;
        picture.height = height_;
        const size_t pixels = size_t(width_) * size_t(height_);
        std::vector<unsigned char> shots[3];
        for (int pass = 0; pass < 3; pass++) {
            for (int t = 0; t < 65536; t++) {
                map[t] = uint8_t(pass == 0 ? 0 : pass == 1 ? t & 255 : t >> 8);
            }
            unsigned char* frame = memory_.data() + GUARD;
            std::fill(frame, frame + pixels, UNTOUCHED);
            topy = band_before.top;
            bottomy = band_before.bottom;
            SCRVERT corners[3] = {a, b, c};
            POLY triangle{{&corners[0], &corners[1], &corners[2]}};
            GouraudFill_Tri(&triangle);
            shots[pass].assign(frame, frame + pixels);
        }
        for (size_t i = 0; i < pixels; i++) {
            const bool written = shots[0][i] == 0;
            picture.u.push_back(written ? shots[1][i] : -1);
            picture.v.push_back(written ? shots[2][i] : -1);
        }
        band = {topy, bottomy};
        return picture;
    }

    // The rows of a picture as spans; a gap inside a row fails the test.
    static std::vector<RowSpan> spans(const Picture& p) {
        std::vector<RowSpan> out;
        for (int r = 0; r < p.height; r++) {
            int first = -1, last = -1;
            for (int c = 0; c < p.width; c++) {
                if (p.u_at(r, c) < 0) continue;
                if (first < 0) first = c;
                EXPECT_TRUE(last < 0 || last == c - 1) << "gap in row " << r;
                last = c;
            }
            if (first >= 0) out.push_back({r, first, last, p.u_at(r, first), p.v_at(r, first)});
        }
        return out;
    }

    static bool nothing_written(const Picture& p) {
        return std::all_of(p.u.begin(), p.u.end(), [](int u) { return u < 0; });
    }

    int width_ = 0, height_ = 0;
    Band band_before{0, 0};
    Band band{0, 0};
    std::vector<unsigned char> memory_;
};

// A triangle in a 20 x 12 frame whose rows are worked out by hand: T, M, B in this order, M
// right of the long edge.
const SCRVERT EX_T{2, 1, 10, 10}, EX_M{15, 5, 40, 20}, EX_B{6, 10, 20, 60};
const std::vector<RowSpan> EXAMPLE_ROWS = {
    {1, 2, 2, 10, 10},  {2, 2, 5, 11, 15},  {3, 2, 8, 12, 21},
    {4, 3, 12, 13, 26}, {5, 3, 15, 14, 32}, {6, 4, 13, 15, 37},
    {7, 4, 11, 16, 43}, {8, 5, 10, 17, 48}, {9, 5, 8, 18, 54},
};

SCRVERT shifted(SCRVERT p, int dy) { return {p.x, p.y + dy, p.u, p.v}; }

TEST_F(Filler, ExampleTriangleRowByRow) {
    const Picture p = draw(EX_T, EX_M, EX_B);
    EXPECT_EQ(spans(p), EXAMPLE_ROWS);
    EXPECT_EQ(hscx, 119629);
    EXPECT_EQ(hscy, -57213);
    EXPECT_EQ(band, (Band{1, 10}));

    // Along each row u and v step by hscx, hscy from the left edge, whose u and v step along
    // T->B by ((20 - 10) << 16) / 9 and ((60 - 10) << 16) / 9 per row; the last pixel of a
    // row of three or more repeats the one before it.
    for (const RowSpan& s : EXAMPLE_ROWS) {
        const int64_t u0 = (10 << 16) + (s.row - 1) * int64_t(72817);
        const int64_t v0 = (10 << 16) + (s.row - 1) * int64_t(364088);
        for (int c = s.xl; c <= s.xr; c++) {
            const int k = s.xr - s.xl >= 2 && c == s.xr ? c - 1 - s.xl : c - s.xl;
            EXPECT_EQ(p.u_at(s.row, c), (u0 + k * 119629) >> 16) << "row " << s.row << " col " << c;
            EXPECT_EQ(p.v_at(s.row, c), (v0 + k * -57213) >> 16) << "row " << s.row << " col " << c;
        }
    }
}

TEST_F(Filler, CornerOrderDoesNotChangeThePicture) {
    const SCRVERT orders[6][3] = {{EX_T, EX_M, EX_B}, {EX_T, EX_B, EX_M}, {EX_M, EX_T, EX_B},
                                  {EX_M, EX_B, EX_T}, {EX_B, EX_T, EX_M}, {EX_B, EX_M, EX_T}};
    for (const auto& o : orders) {
        EXPECT_EQ(spans(draw(o[0], o[1], o[2])), EXAMPLE_ROWS);
    }
}

// Triangles that draw nothing, with the band they leave (from the empty band {12, 0}).
TEST_F(Filler, TrianglesThatDrawNothing) {
    const Band unchanged{12, 0};
    struct Case {
        const char* what;
        SCRVERT a, b, c;
        Band band;
    };
    const Case cases[] = {
        {"zero height widens the band", {2, 5, 0, 0}, {9, 5, 0, 0}, {15, 5, 0, 0}, {5, 5}},
        {"zero height, one column", {4, 3, 0, 0}, {4, 3, 0, 0}, {4, 3, 0, 0}, {3, 3}},
        {"top below the frame", {2, 13, 0, 0}, {9, 14, 0, 0}, {5, 20, 0, 0}, unchanged},
        {"bottom above the frame", {2, -9, 0, 0}, {9, -5, 0, 0}, {5, -1, 0, 0}, unchanged},
        {"all left of the frame", {-1, 1, 0, 0}, {-9, 5, 0, 0}, {-3, 9, 0, 0}, unchanged},
        {"all right of the frame", {20, 1, 0, 0}, {29, 5, 0, 0}, {23, 9, 0, 0}, unchanged},
        {"x of 32768", {2, 1, 0, 0}, {32768, 5, 0, 0}, {6, 9, 0, 0}, unchanged},
        {"x of -32769", {2, 1, 0, 0}, {-32769, 5, 0, 0}, {6, 9, 0, 0}, unchanged},
        {"u beyond 16 bits", {2, 1, 40000, 0}, {15, 5, 0, 0}, {6, 9, 0, 0}, unchanged},
        {"v beyond 16 bits", {2, 1, 0, 0}, {15, 5, 0, -32769}, {6, 9, 0, 0}, unchanged},
        // Passes the rejection (top exactly on row CLIPBOTTOM) but has no row in the frame;
        // the band is clamped to the last row.
        {"top on row CLIPBOTTOM", {2, 12, 0, 0}, {9, 14, 0, 0}, {5, 20, 0, 0}, {12, 11}},
        {"bottom on row 0", {2, -4, 0, 0}, {9, -2, 0, 0}, {5, 0, 0, 0}, {0, 0}},
        // A tall sliver whose long edge, truncated, passes M: negative width at M's row.
        {"negative middle width", {10, -300000, 0, 0}, {2, 5, 0, 0}, {2, 11, 0, 0}, {0, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(nothing_written(draw(c.a, c.b, c.c)));
        EXPECT_EQ(band, c.band);
    }
}

TEST_F(Filler, XOfMinus32768IsAccepted) {
    const Picture p = draw({-32768, 0, 0, 0}, {10, 0, 0, 0}, {10, 11, 0, 0});
    EXPECT_FALSE(nothing_written(p));
    EXPECT_EQ(band, (Band{0, 11}));
}

TEST_F(Filler, BandOnlyWidens) {
    band_before = {3, 7};
    draw({2, 5, 0, 0}, {9, 5, 0, 0}, {5, 6, 0, 0});
    EXPECT_EQ(band, (Band{3, 7}));
    band_before = {3, 7};
    draw({2, -50, 0, 0}, {9, 5, 0, 0}, {5, 60, 0, 0});
    EXPECT_EQ(band, (Band{0, 11}));
}

// Clipping at the top and bottom, for both sides of the middle corner and for flat tops.
// Clipped starts carry no 32767 bias (row 1 of the first case ends at 11, where the unclipped
// example's row 4 ends at 12).
TEST_F(Filler, ClippedAndFlatTopTriangles) {
    struct Case {
        const char* what;
        SCRVERT a, b, c;
        std::vector<RowSpan> rows;
        Band band;
        int64_t hscx, hscy;
    };
    const Case cases[] = {
        {"top clipped, M right",
         shifted(EX_T, -3), shifted(EX_M, -3), shifted(EX_B, -3),
         {{0, 2, 8, 12, 21}, {1, 3, 11, 13, 26}, {2, 3, 15, 14, 32}, {3, 4, 13, 15, 37},
          {4, 4, 11, 16, 43}, {5, 5, 9, 17, 48}, {6, 5, 7, 18, 54}},
         {0, 7}, 119629, -57213},
        {"upper half above the frame, M right",
         shifted(EX_T, -6), shifted(EX_M, -6), shifted(EX_B, -6),
         {{0, 4, 13, 15, 37}, {1, 4, 11, 16, 43}, {2, 5, 9, 17, 48}, {3, 5, 7, 18, 54}},
         {0, 4}, 119629, -57213},
        {"M left",
         {12, 1, 10, 10}, {3, 5, 40, 20}, {10, 10, 20, 60},
         {{1, 12, 12, 10, 10}, {2, 9, 12, 17, 12}, {3, 7, 12, 25, 15}, {4, 5, 11, 32, 17},
          {5, 3, 11, 40, 20}, {6, 4, 11, 36, 28}, {7, 5, 11, 32, 36}, {8, 7, 10, 28, 44},
          {9, 8, 10, 24, 52}},
         {1, 10}, -167481, 80099},
        {"top clipped, M left",
         {12, -3, 10, 10}, {3, 1, 40, 20}, {10, 6, 20, 60},
         {{0, 5, 11, 32, 17}, {1, 3, 11, 40, 20}, {2, 4, 10, 36, 28}, {3, 5, 10, 32, 36},
          {4, 7, 10, 28, 44}, {5, 8, 10, 24, 52}},
         {0, 6}, -167481, 80099},
        {"upper half above the frame, M left",
         {12, -6, 10, 10}, {3, -2, 40, 20}, {10, 3, 20, 60},
         {{0, 5, 10, 32, 36}, {1, 7, 10, 28, 44}, {2, 8, 10, 24, 52}},
         {0, 3}, -167481, 80099},
        {"bottom clipped: the example's first rows, five rows down",
         shifted(EX_T, 5), shifted(EX_M, 5), shifted(EX_B, 5),
         {{6, 2, 2, 10, 10}, {7, 2, 5, 11, 15}, {8, 2, 8, 12, 21}, {9, 3, 12, 13, 26},
          {10, 3, 15, 14, 32}, {11, 4, 13, 15, 37}},
         {6, 11}, 119629, -57213},
        {"middle corner below the frame",
         shifted(EX_T, 8), shifted(EX_M, 8), shifted(EX_B, 8),
         {{9, 2, 2, 10, 10}, {10, 2, 5, 11, 15}, {11, 2, 8, 12, 21}},
         {9, 11}, 119629, -57213},
        // Flat tops: gradients from the top edge, no start bias; the right top corner may come
        // first or second.
        {"flat top, left corner sorted to T",
         {12, 1, 50, 30}, {2, 1, 10, 10}, {7, 6, 30, 70},
         {{1, 2, 12, 10, 10}, {2, 3, 11, 14, 22}, {3, 4, 10, 18, 34}, {4, 5, 9, 22, 46},
          {5, 6, 8, 26, 58}},
         {1, 6}, 262144, 131072},
        {"flat top, left corner sorted to M",
         {2, 1, 10, 10}, {12, 1, 50, 30}, {7, 6, 30, 70},
         {{1, 2, 12, 10, 10}, {2, 3, 11, 14, 22}, {3, 4, 10, 18, 34}, {4, 5, 9, 22, 46},
          {5, 6, 8, 26, 58}},
         {1, 6}, 262144, 131072},
        {"flat top, top clipped",
         {12, -2, 50, 30}, {2, -2, 10, 10}, {7, 4, 30, 70},
         {{0, 3, 10, 16, 30}, {1, 4, 9, 19, 40}, {2, 5, 8, 23, 50}, {3, 6, 6, 26, 60}},
         {0, 4}, 262144, 131072},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spans(draw(c.a, c.b, c.c)), c.rows);
        EXPECT_EQ(band, c.band);
        EXPECT_EQ(hscx, c.hscx);
        EXPECT_EQ(hscy, c.hscy);
    }
}

// The first row of a flat top is L.x..R.x: spans of one, two and three columns, and the rows
// that cross the frame's left and right sides.
TEST_F(Filler, ShortSpansAndSideClipping) {
    struct Case {
        const char* what;
        int left, right;         // the top row's columns, unclipped
        int left_u, right_u;     // u at the two top corners
        std::vector<int> u_row;  // u of columns 0..19 of row 0, -1 where not written
    };
    auto row = [](std::vector<std::pair<int, int>> written) {
        std::vector<int> r(20, -1);
        for (auto [col, u] : written) r[size_t(col)] = u;
        return r;
    };
    const Case cases[] = {
        {"one column", 5, 5, 40, 40, row({{5, 40}})},
        {"two columns write only the left", 5, 6, 40, 60, row({{5, 40}})},
        {"three columns repeat the middle texel", 5, 7, 40, 60, row({{5, 40}, {6, 50}, {7, 50}})},
        {"left side clipped: u advanced to column 0", -4, 3, 0, 70,
         row({{0, 40}, {1, 50}, {2, 60}, {3, 60}})},
        {"right side clipped: ends on column 19", 16, 24, 0, 80,
         row({{16, 0}, {17, 10}, {18, 20}, {19, 20}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture p = draw({c.left, 0, c.left_u, 0}, {c.right, 0, c.right_u, 0},
                               {c.left, 40, c.left_u, 0});
        std::vector<int> got(p.u.begin(), p.u.begin() + 20);
        EXPECT_EQ(got, c.u_row);
    }
}

// A row ends as soon as a step takes u or v past 255; the pixel at 255 itself is written.
TEST_F(Filler, RowEndsWhenTheMapPositionPasses255) {
    struct Case {
        const char* what;
        SCRVERT left, right;
        int last_column;   // last column written on row 0
    };
    const Case cases[] = {
        {"u: 200, 210, .. 250, then 260", {0, 0, 200, 0}, {10, 0, 300, 0}, 5},
        {"v: 230, 240, 250, then 260", {0, 0, 0, 230}, {10, 0, 0, 330}, 2},
        {"u reaches 255 exactly and goes on", {0, 0, 235, 0}, {4, 0, 255, 0}, 4},
        {"u starts past 255: one pixel", {3, 0, 300, 0}, {12, 0, 300, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture p = draw(c.left, c.right, {c.left.x, 30, c.left.u, c.left.v});
        int last = -1;
        for (int col = 0; col < 20; col++) {
            if (p.u_at(0, col) >= 0) last = col;
        }
        EXPECT_EQ(last, c.last_column);
    }
}

// Every read clamps the map position to 0..255: corners at -1 or 300 and steps below 0 along
// a row show the map's edge texels and never read outside it.
TEST_F(Filler, TexelsOffTheMapShowItsEdge) {
    // All corners at (-1, -1): every pixel shows texel (0, 0).
    Picture p = draw({0, 0, -1, -1}, {19, 0, -1, -1}, {0, 11, -1, -1});
    for (int i = 0; i < 20 * 12; i++) {
        if (p.u[size_t(i)] < 0) continue;
        EXPECT_EQ(p.u[size_t(i)], 0);
        EXPECT_EQ(p.v[size_t(i)], 0);
    }
    // All corners at (300, 300): one pixel per row (the early end), showing texel (255, 255).
    p = draw({0, 0, 300, 300}, {19, 0, 300, 300}, {0, 11, 300, 300});
    for (int r = 0; r < 11; r++) {
        EXPECT_EQ(p.u_at(r, 0), 255) << "row " << r;
        EXPECT_EQ(p.v_at(r, 0), 255) << "row " << r;
        EXPECT_EQ(p.u_at(r, 1), -1) << "row " << r;
    }
    // u falls from 5 to -5 along the top row, v is -1: the pixels past u = 0 show column 0.
    p = draw({0, 0, 5, -1}, {10, 0, -5, -1}, {0, 30, 5, -1});
    const std::vector<int> u_row(p.u.begin(), p.u.begin() + 11);
    EXPECT_EQ(u_row, (std::vector<int>{5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.v_at(0, 10), 0);
}

// Edges with an x difference of 32768 or more are drawn as the geometry says (their 32-bit
// slopes would wrap): here the lower-left edge from (-30000, 6) to (30000, 12) crosses column
// 0 on row 9 and leaves rows 10 and 11 empty.
TEST_F(Filler, WideEdgesFollowTheGeometry) {
    std::vector<RowSpan> rows = {{0, 10, 10, 0, 0}};
    for (int r = 1; r <= 9; r++) rows.push_back({r, 0, 19, 0, 0});
    EXPECT_EQ(spans(draw({10, 0, 0, 0}, {-30000, 6, 0, 0}, {30000, 12, 0, 0})), rows);
}

// Rows far outside the frame (a corner just in front of the eye projects beyond +-1e9): the
// row differences would wrap in 32 bits; the visible part is still confined to the frame.
TEST_F(Filler, RowsFarOutsideTheFrame) {
    const Picture p = draw({0, -2000000000, 0, 0}, {19, -2000000000, 0, 0}, {19, 2000000000, 0, 0});
    for (int r = 0; r < 12; r++) EXPECT_EQ(p.u_at(r, 19), 0) << "row " << r;
    EXPECT_EQ(band, (Band{0, 11}));
    const Picture q = draw({5, INT32_MIN, 0, 0}, {-5, INT32_MAX, 0, 0}, {15, INT32_MAX, 0, 0});
    EXPECT_FALSE(nothing_written(q));
}

TEST_F(Filler, InitgourSetsLimitsAndRowTable) {
    initgour(320, 200);
    EXPECT_EQ(SCANSIZ, 320);
    EXPECT_EQ(CLIPTOP, 0);
    EXPECT_EQ(CLIPBOTTOM, 200);
    for (int r = 0; r < 200; r++) ASSERT_EQ(YADDtable[r], r * 320) << "row " << r;

    // clipbottom <= 0: the table keeps its entries and nothing is drawn.
    initgour(20, 0);
    EXPECT_EQ(YADDtable[199], 199 * 320);
    EXPECT_TRUE(nothing_written(draw({0, 0, 1, 1}, {19, 0, 1, 1}, {0, 11, 1, 1})));
}

// A frame taller than the row table is drawn in its first 1024 rows only.
TEST_F(Filler, FramesTallerThanTheTableAreClamped) {
    use_frame(8, 1100);
    EXPECT_EQ(CLIPBOTTOM, YADD_ROWS);
    const Picture p = draw({0, 1000, 1, 1}, {7, 1000, 1, 1}, {0, 1099, 1, 1});
    EXPECT_EQ(p.u_at(1023, 0), 1);
    for (int r = 1024; r < 1100; r++) ASSERT_EQ(p.u_at(r, 0), -1) << "row " << r;
    EXPECT_EQ(band, (Band{1000, 1023}));
}

// The filler in use and its plain reference give the same pixels, band and working state.
TEST_F(Filler, MatchesTheReference) {
    const SCRVERT tris[][3] = {
        {EX_T, EX_M, EX_B},
        {{12, -3, 10, 10}, {3, 1, 40, 20}, {10, 6, 20, 60}},
        {{-7, 2, 250, -1}, {25, 4, 0, 254}, {9, 14, 127, 127}},
        {{10, 0, 0, 0}, {-30000, 6, 0, 0}, {30000, 12, 0, 0}},
    };
    for (const auto& t : tris) {
        std::vector<unsigned char> frames[2];
        Band bands[2];
        int64_t state[2][6];
        for (int which = 0; which < 2; which++) {
            for (int i = 0; i < 65536; i++) map[i] = uint8_t(i * 7 + (i >> 8));
            unsigned char* frame = memory_.data() + GUARD;
            std::fill(frame, frame + 20 * 12, UNTOUCHED);
            topy = 12;
            bottomy = 0;
            SCRVERT c[3] = {t[0], t[1], t[2]};
            POLY p{{&c[0], &c[1], &c[2]}};
            (which == 0 ? GouraudFill_Tri : GouraudFill_Tri_reference)(&p);
            frames[which].assign(frame, frame + 20 * 12);
            bands[which] = {topy, bottomy};
            const int64_t s[6] = {led, red, lcdx, lcdy, hscx, hscy};
            std::memcpy(state[which], s, sizeof s);
        }
        EXPECT_EQ(frames[0], frames[1]);
        EXPECT_EQ(bands[0], bands[1]);
        EXPECT_EQ(0, std::memcmp(state[0], state[1], sizeof state[0]));
    }
}

}  // namespace
