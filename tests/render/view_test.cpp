// The camera: the sine and cosine tables, the view matrix and eye, the normal-to-map rotation.
#include <cstdlib>

#include "render_fixture.h"

namespace {

using ViewTest = RenderTest;

struct AngleRow {
    int angle, sine, cosine;
};

TEST_F(ViewTest, TablesHoldTruncatedValuesOfTheIndexAngle) {
    const AngleRow rows[] = {
        {0, 0, 255},   {30, 127, 221}, {45, 181, 181}, {60, 221, 128},
        {90, 255, 0},  {180, 0, -255}, {-30, -128, 221}, {-90, -255, 0},
    };
    for (const AngleRow& r : rows) {
        EXPECT_EQ(msin[r.angle + 720], r.sine) << "angle " << r.angle;
        EXPECT_EQ(mcos[r.angle + 720], r.cosine) << "angle " << r.angle;
    }
    // Magnitude 256 appears exactly once, at mcos[0] (angle -720).
    for (int i = 0; i < 1440; i++) {
        EXPECT_LE(std::abs(msin[i]), 255) << "msin[" << i << "]";
        EXPECT_LE(std::abs(mcos[i]), i == 0 ? 256 : 255) << "mcos[" << i << "]";
    }
    EXPECT_EQ(mcos[0], 256);
}

TEST_F(ViewTest, StartingViewMatrixAndEye) {
    set_view(0, 60, 1500);
    // matrix02 is the floor of -(255 * 221) / 128: -441, not -440.
    EXPECT_EQ(matrix00, 0);
    EXPECT_EQ(matrix10, 510);
    EXPECT_EQ(matrix20, 0);
    EXPECT_EQ(matrix01, 255);
    EXPECT_EQ(matrix11, 0);
    EXPECT_EQ(matrix21, -442);
    EXPECT_EQ(matrix02, -441);
    EXPECT_EQ(matrix12, 0);
    EXPECT_EQ(matrix22, -256);
    EXPECT_EQ(matrix32, 768000);
    EXPECT_EQ(eye_x, 1289);
    EXPECT_EQ(eye_y, 0);
    EXPECT_EQ(eye_z, 750);
}

struct EyeRow {
    int32_t th, phi, mi;
    int32_t x, y, z;
};

TEST_F(ViewTest, EyePositions) {
    const EyeRow rows[] = {
        {90, 90, 1000, 0, 992, 0},
        // Negative products shift toward minus infinity: 1000 * 255 * -255 / 65536 = -992.2.
        {180, 90, 1000, -993, 0, 0},
        // Beyond |mi| = 32767 the 32-bit products would wrap; the eye is still mi's multiple.
        {0, 90, 40000, int32_t((int64_t(40000) * 255 * 255) >> 16), 0, 0},
        {0, 0, -3000, 0, 0, (-3000 * 255) >> 8},
    };
    for (const EyeRow& r : rows) {
        set_view(r.th, r.phi, r.mi);
        EXPECT_EQ(eye_x, r.x) << r.th << " " << r.phi << " " << r.mi;
        EXPECT_EQ(eye_y, r.y) << r.th << " " << r.phi << " " << r.mi;
        EXPECT_EQ(eye_z, r.z) << r.th << " " << r.phi << " " << r.mi;
    }
}

TEST_F(ViewTest, AnglesBeyondTheTablesTurnByWholeTurns) {
    // The loop keeps the angles within -360..360; anything else must still read the tables
    // inside their bounds, as the same direction reduced by whole turns.
    struct Row {
        int32_t th, phi, th_reduced, phi_reduced;
    } rows[] = {{1000, -2000, 280, -200}, {720, 60, 0, 60}, {-721, 5000, -1, 320},
                {INT32_MAX, INT32_MIN, INT32_MAX % 360, INT32_MIN % 360}};
    for (const Row& r : rows) {
        set_view(r.th_reduced, r.phi_reduced, 1000);
        const int32_t expected[] = {matrix00, matrix10, matrix01, matrix11, matrix21,
                                    matrix02, matrix12, matrix22, eye_x, eye_y, eye_z};
        set_view(r.th, r.phi, 1000);
        const int32_t got[] = {matrix00, matrix10, matrix01, matrix11, matrix21,
                               matrix02, matrix12, matrix22, eye_x, eye_y, eye_z};
        for (size_t i = 0; i < std::size(got); i++) EXPECT_EQ(got[i], expected[i]) << r.th << " " << r.phi;
    }
}

TEST_F(ViewTest, DepthOffsetIsHeldBeyondItsRange) {
    set_view(0, 60, 4194303);
    EXPECT_EQ(matrix32, 4194303 * 512);
    set_view(0, 60, 4194304);
    EXPECT_EQ(matrix32, INT32_MAX);
    set_view(0, 60, -5000000);
    EXPECT_EQ(matrix32, INT32_MIN);
}

struct MapRow {
    int32_t th, phi;
    int32_t nx, ny, nz;
    int32_t column, row;   // -2: not checked
};

TEST_F(ViewTest, NormalsTurnIntoMapPositions) {
    const MapRow rows[] = {
        {0, 60, 0, 0, 127, 127, 17},
        {0, 60, 0, 127, 0, 253, 127},
        {0, 60, 0, -127, 0, 0, 127},
        {0, 60, 127, 0, 0, 127, 190},
        {0, 60, 0, 0, 0, 127, 127},   // a vertex without a normal lands on the centre
        // The floor rounding of the entries makes a column slightly longer than 512.
        {242, 5, 59, 112, 10, -2, -1},
        {242, 5, -59, -112, -10, -2, 254},
    };
    totalvertex = std::size(rows);
    for (size_t i = 0; i < std::size(rows); i++) {
        kauetox[i] = rows[i].nx;
        kauetoy[i] = rows[i].ny;
        kauetoz[i] = rows[i].nz;
    }
    for (size_t i = 0; i < std::size(rows); i++) {
        set_view(rows[i].th, rows[i].phi, 1500);
        rotate_katheta();
        if (rows[i].column != -2) {
            EXPECT_EQ(kkauetox[i], rows[i].column) << "row " << i;
        }
        EXPECT_EQ(kkauetoy[i], rows[i].row) << "row " << i;
    }
}

}  // namespace
