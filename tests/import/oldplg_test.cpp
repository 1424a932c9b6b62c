// Old PLG files: the dialect the viewer's strict loader refuses, imported into files it takes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "import/import_support.h"
#include "support/support.h"

namespace {

const std::string CUBE_VERTICES = "-1 -1 -1\n1 -1 -1\n1 1 -1\n-1 1 -1\n-1 -1 1\n1 -1 1\n1 1 1\n-1 1 1\n";
// The cube's faces clockwise seen from outside, as PLG lists them.
const std::string CUBE_FACES =
    "0x11FF 4 0 3 2 1\n0x11FF 4 4 5 6 7\n7 4 0 1 5 4\n7 4 2 3 7 6\n15 4 0 4 7 3\n15 4 1 2 6 5\n";

struct Dialect {
    std::string name;
    std::string text;
    uint32_t vertices;    // as the viewer loads the import (--crease 180)
    uint32_t triangles;
    std::vector<std::string> colours;   // the distinct colour words, in first-use order ({}: unchecked)
};

void PrintTo(const Dialect& d, std::ostream* os) { *os << d.name; }

class OldPlg : public ::testing::TestWithParam<Dialect> {};

TEST_P(OldPlg, ImportsIntoAFileTheViewerLoads) {
    const Dialect& d = GetParam();
    ScratchDir dir("import-oldplg");
    std::string in = dir.write("old.plg", d.text);
    RunResult r = run_import({in, dir.file("new.plg"), "--crease", "180"});
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load_with_program(dir.file("new.plg"));
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.vertices, d.vertices);
    EXPECT_EQ(l.triangles, d.triangles);
    EXPECT_EQ(l.zero_normals, 0u);
    if (!d.colours.empty()) {
        std::vector<std::string> distinct;
        for (const std::string& c : plg_colours(dir.file("new.plg")))
            if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
        std::sort(distinct.begin(), distinct.end());
        std::vector<std::string> expected = d.colours;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(distinct, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OldPlg,
    ::testing::Values(
        Dialect{"comments_crlf_blanks_eof",
                "# a cube from 1991\r\n\r\n   \t\r\ncube 8 6   # name, vertices, polygons\r\n" +
                    [] {
                        std::string s;
                        for (char c : CUBE_VERTICES + "\n  \n" + CUBE_FACES) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
                        return s;
                    }() +
                    "# end\r\n\x1a" "garbage after the end-of-file byte 1 2 3\n",
                8, 12, {"0x11FF", "7", "15"}},
        Dialect{"two_objects", "cube 8 6\n" + CUBE_VERTICES + CUBE_FACES + "tri 3 1\n5 5 0\n6 5 0\n5 6 0\n3 3 0 2 1\n", 11, 13,
                {"0x11FF", "7", "15", "3"}},
        Dialect{"multi_resolution_keeps_the_most_detailed",
                "#MULTI\ncube_far 4 4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 3 0 2 1\n1 3 0 1 3\n1 3 0 3 2\n1 3 1 2 3\n"
                "cube_near 8 6\n" + CUBE_VERTICES + CUBE_FACES + "#END\n",
                8, 12, {"0x11FF", "7", "15"}},
        // A pentagon and a concave hexagon, one-sided flat sheets: 3 + 4 triangles.
        Dialect{"pentagon_and_concave", "flat 11 2\n0 0 0\n2 0 0\n3 1 0\n1 3 0\n-1 1 0\n"
                                        "2 1 5\n1 1 5\n1 2 5\n0 2 5\n0 0 5\n2 0 5\n"
                                        "1 5 4 3 2 1 0\n2 6 6 7 8 9 10 5\n",
                11, 7, {"1", "2"}},
        Dialect{"points_and_lines_dropped", "cube 8 8\n" + CUBE_VERTICES + CUBE_FACES + "1 1 0\n1 2 0 1\n", 8, 12, {}}),
    CaseName());

// The concave hexagon is cut at its ears: its triangles cover exactly its area (3 of the
// 4 units of its bounding square); a fan from its first corner would cover 4.
TEST(OldPlgPolygons, AConcavePolygonKeepsItsArea) {
    ScratchDir dir("import-concave");
    std::string in = dir.write("l.plg", "l 6 1\n2 1 0\n1 1 0\n1 2 0\n0 2 0\n0 0 0\n2 0 0\n1 6 0 1 2 3 4 5\n");
    RunResult r = run_import({in, dir.file("out.plg")});
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load_with_program(dir.file("out.plg"));
    ASSERT_EQ(l.result, 0);
    ASSERT_EQ(l.triangles, 4u);
    double area = 0;
    for (uint32_t t = 0; t < l.triangles; t++) {
        const int32_t* p[3];
        for (int k = 0; k < 3; k++) p[k] = &l.xyz[3 * size_t(l.corners[3 * t + k])];
        // The file's x and y are the loader's x and -z... here the sheet lies in file z = 0,
        // which the loader stores as its y; the area is in the loader's x-z plane.
        double ax = p[1][0] - p[0][0], az = p[1][2] - p[0][2], bx = p[2][0] - p[0][0], bz = p[2][2] - p[0][2];
        area += std::fabs(ax * bz - az * bx) / 2;
    }
    double square = double(l.hi[0] - l.lo[0]) * double(l.hi[2] - l.lo[2]);
    EXPECT_NEAR(area / square, 0.75, 0.001);
}

// Bad files: refused with the line that shows it, status 1, nothing written.
struct Refusal {
    std::string name;
    std::string text;
    std::string message;   // expected in the error
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class OldPlgRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(OldPlgRefusal, NamesTheLine) {
    ScratchDir dir("import-oldplg-bad");
    std::string in = dir.write("bad.plg", GetParam().text);
    RunResult r = run_import({in, dir.file("out.plg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(in + ": " + GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.plg")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OldPlgRefusal,
    ::testing::Values(
        Refusal{"index_outside", "t 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 3\n", "line 5: vertex index 3 outside 0..2"},
        Refusal{"fewer_vertices_than_counted", "t 4 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", "line 5: expected a vertex line"},
        Refusal{"more_polygons_than_counted", "t 3 2\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", "line 6: the file ends inside the polygon lines"},
        Refusal{"fewer_polygons_than_counted", "t 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n1 3 0 2 1\n", "line 6: expected an object line"},
        Refusal{"corner_count_mismatch", "t 3 1\n0 0 0\n1 0 0\n0 1 0\n1 4 0 1 2\n", "line 5: the polygon has 4 corners but lists 3"},
        Refusal{"not_a_colour", "t 3 1\n0 0 0\n1 0 0\n0 1 0\nred 3 0 1 2\n", "line 5: expected a polygon line"},
        Refusal{"unclosed_multi", "#MULTI\nt 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", "line 7: the file ends inside a #MULTI block"}),
    CaseName());

}  // namespace
