// Tests of the solid view on small scenes: culling, the depth order, the band reset and the
// comparator, drawn into a 320 x 200 frame through a fixed camera.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "render/filler.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

constexpr int32_t EYE = 1000;   // the eye sits at (0, 0, -EYE), looking along +z

class SolidView : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool allocated = scene_allocate();
        ASSERT_TRUE(allocated);
    }

    void SetUp() override {
        ASSERT_EQ(kit_.Status, 0);
        ASSERT_NE(kit_.Buffer, nullptr);
        screen = &kit_;
        w_screen = kit_.Buffer;
        std::memset(w_screen, 0, 320 * 200);
        MAXX = 319;
        MAXY = 199;
        initgour(320, 200);
        // A camera with the model's x to the right, y down and z away from the eye, each
        // entry 512: a point (x, y, z) shows at (159 + 256 x / (z + EYE), 99 + 256 y / (z + EYE)).
        matrix00 = 512, matrix10 = 0, matrix20 = 0;
        matrix01 = 0, matrix11 = 512, matrix21 = 0;
        matrix02 = 0, matrix12 = 0, matrix22 = 512, matrix32 = 512 * EYE;
        eye_x = 0, eye_y = 0, eye_z = -EYE;
        // The map shows its column: a triangle whose corners all have u = n draws colour n.
        for (int t = 0; t < 65536; t++) map[t] = uint8_t(t & 255);
        totalvertex = 0;
        polys = 0;
        topy = 30, bottomy = 40;   // the previous frame's band
    }

    void TearDown() override { screen = nullptr; }

public:
    // Scene building, open to the scenes the case tables build.

    // A corner with its map position; answers its number.
    int32_t corner(int32_t x, int32_t y, int32_t z, int32_t u) {
        const uint32_t i = totalvertex++;
        vertex[3 * i] = x, vertex[3 * i + 1] = y, vertex[3 * i + 2] = z;
        kkauetox[i] = u;
        kkauetoy[i] = 0;
        always[i] = 0;
        return int32_t(i);
    }

    // A triangle with the preparation's face normal (P1 - P0) x (P2 - P0) and centroid.
    void triangle(int32_t i0, int32_t i1, int32_t i2) {
        const uint32_t k = polys++;
        wpoly[3 * k] = i0, wpoly[3 * k + 1] = i1, wpoly[3 * k + 2] = i2;
        const int32_t* a = vertex + 3 * i0;
        const int32_t* b = vertex + 3 * i1;
        const int32_t* c = vertex + 3 * i2;
        const int32_t e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const int32_t e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        normals[3 * k] = e1[1] * e2[2] - e1[2] * e2[1];
        normals[3 * k + 1] = e1[2] * e2[0] - e1[0] * e2[2];
        normals[3 * k + 2] = e1[0] * e2[1] - e1[1] * e2[0];
        for (int j = 0; j < 3; j++) centers[3 * k + j] = (a[j] + b[j] + c[j]) / 3;
    }

    // A right triangle in the plane z facing the eye, legs of 2h round (cx, cy), colour u.
    // With `away` its corners run the other way round and it faces away from the eye.
    void square_half(int32_t cx, int32_t cy, int32_t z, int32_t h, int32_t u, bool away = false) {
        const int32_t a = corner(cx - h, cy - h, z, u);
        const int32_t b = corner(cx + h, cy - h, z, u);
        const int32_t c = corner(cx - h, cy + h, z, u);
        if (away) {
            triangle(a, c, b);
        } else {
            triangle(a, b, c);
        }
    }

    unsigned char pixel(int x, int y) const { return w_screen[y * 320 + x]; }

    bool frame_empty() const {
        for (int i = 0; i < 320 * 200; i++) {
            if (w_screen[i] != 0) return false;
        }
        return true;
    }

    VESAKit kit_{0x63};
};

TEST_F(SolidView, AFacingTriangleIsDrawnAndTheBandRestarts) {
    square_half(0, 0, 0, 300, 10);   // screen corners (83, 23), (235, 23), (83, 175)
    drawpolys();
    EXPECT_EQ(pixel(100, 50), 10);
    EXPECT_EQ(pixel(83, 23), 10);
    EXPECT_EQ(pixel(230, 150), 0);   // beyond the hypotenuse
    EXPECT_EQ(oldtopy, 30);
    EXPECT_EQ(oldbottomy, 40);
    EXPECT_EQ(topy, 23);
    EXPECT_EQ(bottomy, 175);
}

// Scenes in which nothing is drawn: the band still restarts and the frame stays empty.
TEST_F(SolidView, ScenesThatDrawNothing) {
    struct Case {
        const char* what;
        void (*build)(SolidView&);
    };
    const Case cases[] = {
        {"no triangles", [](SolidView&) {}},
        {"all facing away",
         [](SolidView& s) {
             s.square_half(0, 0, 0, 300, 10, true);
             s.square_half(50, 50, 200, 100, 20, true);
         }},
        {"a corner on the eye plane",
         [](SolidView& s) {
             const int32_t a = s.corner(-100, -100, 0, 10);
             const int32_t b = s.corner(100, -100, 0, 10);
             const int32_t c = s.corner(-100, 100, -EYE, 10);   // depth 0
             s.triangle(a, b, c);
         }},
        {"a corner behind the eye",
         [](SolidView& s) {
             const int32_t a = s.corner(-100, -100, 0, 10);
             const int32_t b = s.corner(100, -100, -EYE - 5, 10);
             const int32_t c = s.corner(-100, 100, 0, 10);
             s.triangle(a, b, c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.build(*this);
        drawpolys();
        EXPECT_TRUE(frame_empty());
        EXPECT_EQ(topy, 200);
        EXPECT_EQ(bottomy, 0);
        EXPECT_EQ(oldtopy, 30);
        EXPECT_EQ(oldbottomy, 40);
    }
}

// A triangle whose plane holds the eye (back-face product exactly 0) is drawn: here it
// collapses to a line down column 159, one pixel per row, rows 87 to 110. The same triangle
// moved to x = -10 faces away and is not drawn.
TEST_F(SolidView, AnEdgeOnTriangleIsDrawn) {
    const int32_t a = corner(0, -50, 0, 10);
    const int32_t b = corner(0, 50, 0, 10);
    const int32_t c = corner(0, 0, 50, 10);
    triangle(a, b, c);
    const int32_t d = corner(-10, -50, 0, 20);
    const int32_t e = corner(-10, 50, 0, 20);
    const int32_t f = corner(-10, 0, 50, 20);
    triangle(d, e, f);
    drawpolys();
    for (int y = 87; y <= 110; y++) EXPECT_EQ(pixel(159, y), 10) << "row " << y;
    EXPECT_EQ(pixel(159, 86), 0);
    EXPECT_EQ(pixel(159, 111), 0);
    EXPECT_EQ(pixel(157, 100), 0);   // where the moved one would show
    EXPECT_EQ(topy, 87);
    EXPECT_EQ(bottomy, 111);
}

// A corner on the eye plane removes only its own triangle.
TEST_F(SolidView, OnlyTheTriangleWithTheCornerOnTheEyePlaneIsDropped) {
    square_half(-150, 0, 0, 100, 10);
    const int32_t a = corner(100, -100, 0, 20);
    const int32_t b = corner(300, -100, 0, 20);
    const int32_t c = corner(100, 100, -EYE, 20);
    triangle(a, b, c);
    drawpolys();
    EXPECT_EQ(pixel(110, 90), 10);   // inside the first one
    for (int i = 0; i < 320 * 200; i++) ASSERT_NE(w_screen[i], 20) << "pixel " << i;
}

// The farther triangle is drawn first and covered by the nearer one, whichever is stored first.
TEST_F(SolidView, TheNearerOfTwoOverlappingTrianglesIsOnTop) {
    for (bool near_first : {true, false}) {
        SCOPED_TRACE(near_first ? "near stored first" : "far stored first");
        SetUp();
        if (near_first) square_half(0, 0, 0, 200, 20);
        square_half(0, 0, 500, 600, 10);   // larger and farther: shows round the near one
        if (!near_first) square_half(0, 0, 0, 200, 20);
        drawpolys();
        EXPECT_EQ(pixel(150, 90), 20);   // both cover it
        EXPECT_EQ(pixel(70, 20), 10);    // only the far one
        EXPECT_EQ(poly_Zdepth[1], near_first ? 1 : 0);   // the far one comes first
    }
}

TEST(SortFunction, DescendingKeys) {
    struct Case {
        int32_t p, q;
        int result;
    };
    const Case cases[] = {
        {5, 3, -1}, {3, 5, 1}, {4, 4, 0}, {0, -1, -1},
        {INT32_MIN, INT32_MAX, 1}, {INT32_MAX, INT32_MIN, -1},   // no difference taken
    };
    for (const Case& c : cases) {
        const int32_t p[2] = {c.p, 99}, q[2] = {c.q, -7};
        EXPECT_EQ(sort_function(p, q), c.result) << c.p << " vs " << c.q;
    }
}

}  // namespace
