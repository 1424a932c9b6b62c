// The projection and culling both views share, and the start of a frame's dirty band.
#include <random>

#include "render/reference.h"
#include "render_fixture.h"
#include "support/support.h"

namespace {

using ProjectTest = RenderTest;

// The program's own 32-bit formulas, with the wrap-around of 32-bit registers made explicit
// (for inputs where nothing wraps they are the plain formulas).
int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

struct Projected {
    bool visible;
    int32_t sx, sy, depth;
};

Projected project32(int32_t x, int32_t y, int32_t z) {
    int32_t X = wrap(int64_t(wrap(int64_t(x) * matrix00 + int64_t(y) * matrix10)) << 8);
    int32_t Y = wrap(int64_t(wrap(int64_t(x) * matrix01 + int64_t(y) * matrix11 + int64_t(z) * matrix21)) << 8);
    int32_t D = wrap(int64_t(x) * matrix02 + int64_t(y) * matrix12 + int64_t(z) * matrix22 + matrix32);
    Projected p{D > 0, 0, 0, 0};
    if (p.visible) {
        p.sx = MAXX / 2 + X / D;
        p.sy = MAXY / 2 + Y / D;
    }
    int32_t dx = eye_x - x, dy = eye_y - y, dz = eye_z - z;
    p.depth = dx * dx + dy * dy + dz * dz;
    return p;
}

TEST_F(ProjectTest, AVertexOnTheViewingAxisLandsOnTheScreenCentre) {
    set_view(37, 71, 900);
    set_scene({{0, 0, 0}}, {});
    project_vertices(true);
    EXPECT_EQ(visible[0], 1);
    EXPECT_EQ(trans[0], 159);
    EXPECT_EQ(trans[1], 99);
    EXPECT_EQ(Zdepth[0], eye_x * eye_x + eye_y * eye_y + eye_z * eye_z);
}

TEST_F(ProjectTest, WithinTheBoundsEveryValueIsThe32BitFormulas) {
    // Random models within the loader's coordinate limit, seen from random views within the
    // loop's eye limit, and the four larger frames' centres.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int32_t> coordinate(-PLG_COORD_LIMIT, PLG_COORD_LIMIT);
    std::uniform_int_distribution<int32_t> angle(-360, 360);
    std::uniform_int_distribution<int32_t> distance(-PLG_EYE_LIMIT, PLG_EYE_LIMIT);
    const int32_t frames[][2] = {{319, 199}, {639, 399}, {639, 479}, {799, 599}, {1023, 767}};
    totalvertex = 2000;
    int visible_count = 0;
    for (int round = 0; round < 40; round++) {
        MAXX = frames[round % 5][0];
        MAXY = frames[round % 5][1];
        set_view(angle(random), angle(random), distance(random));
        for (uint32_t i = 0; i < totalvertex; i++) {
            for (int axis = 0; axis < 3; axis++) vertex[3 * i + axis] = coordinate(random);
        }
        // Corners of the bounding cube, where the sums are largest.
        for (uint32_t i = 0; i < 8; i++) {
            for (int axis = 0; axis < 3; axis++) {
                vertex[3 * i + axis] = (i >> axis) & 1 ? PLG_COORD_LIMIT : -PLG_COORD_LIMIT;
            }
        }
        project_vertices(true);
        for (uint32_t i = 0; i < totalvertex; i++) {
            Projected p = project32(vertex[3 * i], vertex[3 * i + 1], vertex[3 * i + 2]);
            ASSERT_EQ(visible[i], p.visible ? 1 : 0) << "round " << round << " vertex " << i;
            if (p.visible) {
                visible_count++;
                ASSERT_EQ(trans[2 * i], p.sx) << "round " << round << " vertex " << i;
                ASSERT_EQ(trans[2 * i + 1], p.sy) << "round " << round << " vertex " << i;
            }
            ASSERT_EQ(Zdepth[i], p.depth) << "round " << round << " vertex " << i;
        }
    }
    EXPECT_GT(visible_count, 10000);   // the sweep did look at vertices in front of the eye
}

TEST_F(ProjectTest, VerticesAtTheEyePlaneAreHeldOrHidden) {
    // th 0, phi 90, mi 509: depth = 260608 - 509 x, so x = 512 is the eye plane itself and
    // x = 511 lies 509/512 units in front of it, where 256 * y / depth far exceeds 32 bits.
    set_view(0, 90, 509);
    ASSERT_EQ(matrix02, -509);
    ASSERT_EQ(matrix32, 260608);
    set_scene({{0, 10, -10},
               {511, 20000000, -20000000},
               {511, -20000000, 20000000},
               {512, 0, 0},
               {600, 0, 0},
               {2000000000, -2000000000, 2000000000}},
              {});
    project_vertices(true);
    const unsigned char expected_visible[] = {1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(visible[i], expected_visible[i]) << "vertex " << i;
    EXPECT_EQ(trans[2], INT32_MAX);   // 159 + 20000000 * 510 * 256 / 509
    EXPECT_EQ(trans[3], INT32_MAX);
    EXPECT_EQ(trans[4], INT32_MIN);
    EXPECT_EQ(trans[5], INT32_MIN);
    // A vertex at or behind the plane repeats the last position; it is never read.
    EXPECT_EQ(trans[6], INT32_MIN);
    EXPECT_EQ(trans[9], INT32_MIN);
    // Far beyond the bounds the squared distance is held, so a sum of three never wraps.
    EXPECT_EQ(Zdepth[5], ZDEPTH_LIMIT);
    EXPECT_LE(int64_t(Zdepth[5]) * 3, int64_t(INT32_MAX));
}

struct CullCase {
    const char* name;
    std::vector<Point3> points;
    std::array<int32_t, 3> corners;
    int flagged;   // index of a vertex flagged in `always`, or -1
    bool drawn;
};

void PrintTo(const CullCase& c, std::ostream* os) { *os << c.name; }

class Culling : public RenderTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(Culling, BothViewsDecideAlike) {
    // Eye on the +x axis at (505, 0, 0) looking toward -x; the eye plane is x = 512.
    const CullCase& c = GetParam();
    set_view(0, 90, 509);
    set_scene(c.points, {c.corners});
    if (c.flagged >= 0) always[c.flagged] = 1;
    project_vertices(false);
    EXPECT_EQ(triangle_drawn(0), c.drawn);
    // The wireframe view draws exactly the triangles that survive.
    drawwirepolys();
    EXPECT_EQ(bottomy != 0, c.drawn) << "band " << topy << ".." << bottomy;
}

const std::vector<Point3> FACING = {{0, 0, 0}, {0, 0, 100}, {0, 100, 0}};
const std::vector<Point3> AWAY = {{0, 0, 0}, {0, 100, 0}, {0, 0, 100}};

INSTANTIATE_TEST_SUITE_P(
    Table, Culling,
    ::testing::Values(
        CullCase{"facing", FACING, {0, 1, 2}, -1, true},
        CullCase{"facing_away", AWAY, {0, 1, 2}, -1, false},
        CullCase{"facing_away_with_a_flagged_corner", AWAY, {0, 1, 2}, 2, true},
        CullCase{"facing_with_a_flagged_corner", FACING, {0, 1, 2}, 0, true},
        // Edge-on: the eye lies in the triangle's plane (z = 0), d = 0.
        CullCase{"edge_on", {{0, -50, 0}, {0, 50, 0}, {-100, 0, 0}}, {0, 1, 2}, -1, true},
        CullCase{"corner_on_the_eye_plane", {{0, 0, 0}, {0, 0, 100}, {512, 100, 0}}, {0, 1, 2}, -1, false},
        CullCase{"corner_behind_the_eye", {{0, 0, 0}, {0, 0, 100}, {900, 100, 0}}, {0, 1, 2}, -1, false},
        // The plane's own test beats the override.
        CullCase{"flagged_corner_on_the_eye_plane", {{0, 0, 0}, {0, 0, 100}, {512, 100, 0}}, {0, 1, 2}, 2, false}),
    CaseName());

TEST_F(ProjectTest, BandResetKeepsThePreviousBand) {
    topy = 12;
    bottomy = 80;
    reset_band();
    EXPECT_EQ(oldtopy, 12);
    EXPECT_EQ(oldbottomy, 80);
    EXPECT_EQ(topy, 200);
    EXPECT_EQ(bottomy, 0);
}

}  // namespace
