// The PLG loader: accepted files as a table of fixtures, then every refusal with its line.
#include <string>
#include <vector>

#include "scene/scene_support.h"

namespace {

// A triangle over three vertices, written in several ways below.
const char TRIANGLE[] = "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n";
// What the loader prints once it has read an object line: the name and both counts exactly as the
// file gives them, so the polygon number counts polygons before any quad is split. The tests
// compare the whole captured output, so any extra print fails them.
const char READING_TRIANGLE[] = "Reading tri with 3 vertexes and 1 polygons...\n";
// The points as the store holds them, not as the file writes them: x stays, the file's z is
// negated into y, and the file's y becomes z. The third file line "0 1 0" therefore ends up as {0,
// 0, 1}.
const std::vector<Point> TRIANGLE_POINTS = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};

// Expects text with bare line feeds; a line end that already has its carriage return would get a
// second one.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Four corners of a square in the file's x-z plane, with a fourth line given per case.
std::string quad(const std::string& fourth_point, const std::string& polygon_line) {
    // The fourth point comes without a line feed, but the polygon line must bring its own, which
    // lets a case end the file in the middle of a line. The fixed corners are stored as (0,0,0),
    // (10,0,0) and (10,-10,0), and "0 0 10" completes the square at (0,-10,0).
    return "q 4 1\n0 0 0\n10 0 0\n10 0 10\n" + fourth_point + "\n" + polygon_line;
}

// One file and the complete state it must leave behind. Vertices are in stored axes, and
// `triangles` uses Point for three vertex indices instead of coordinates. The radius is the
// largest absolute coordinate on a single axis, not a distance: a corner at (10,-10,0) gives 10,
// not 14.
struct Accepted {
    const char* label;
    std::string text;
    float scale;
    std::vector<Point> vertices;
    std::vector<Point> triangles;
    int32_t radius;
    std::string out;
};

std::string long_polygon_line() {
    // 999 characters fill one read; what follows is read as a polygon line of its own.
    std::string first = "1 3 0 1 2";
    // Pads the 9 characters with 990 blanks, and the exact length matters. With 998 the first read
    // would also swallow the next "1", leaving " 3 2 1 0": count 2 with only two indices, which is
    // refused with -9.
    first.resize(999, ' ');
    return first + "1 3 2 1 0\n";
}

// A quad a b c d becomes (a,b,c) and (a,c,d). The second half is dropped when d lands on b or c,
// compared by stored position and not by index: "10.7 0.2 10.9" truncates to (10,-10,0), the third
// corner. A blank before the line end makes the line feed itself the fourth token, which reads as
// index 0, so "1 4 1 2 3 " gives (1,2,3) and (1,3,0). Counts below 3, even negative ones, still
// need three indices.
const Accepted ACCEPTED[] = {
    {"empty file", "", 1, {}, {}, 0, ""},
    {"blank lines only", "\n\n\n", 1, {}, {}, 0, ""},
    {"one triangle", TRIANGLE, 1, TRIANGLE_POINTS, {{0, 1, 2}}, 1, READING_TRIANGLE},
    {"blank lines everywhere", "\n\ntri 3 1\n\n0 0 0\n\n\n1 0 0\n0 1 0\n\n1 3 0 1 2\n\n\n", 1,
     TRIANGLE_POINTS, {{0, 1, 2}}, 1, READING_TRIANGLE},
    {"CRLF with blank lines", crlf("\ntri 3 1\n\n0 0 0\n1 0 0\n\n0 1 0\n\n1 3 0 1 2\n\n"), 1,
     TRIANGLE_POINTS, {{0, 1, 2}}, 1, READING_TRIANGLE},
    {"last line without line feed", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2", 1,
     TRIANGLE_POINTS, {{0, 1, 2}}, 1, READING_TRIANGLE},
    {"tabs separate polygon tokens", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1\t3 \t0\t1\t2\n", 1,
     TRIANGLE_POINTS, {{0, 1, 2}}, 1, READING_TRIANGLE},
    {"tokens after the indices ignored", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2 7 8\n", 1,
     TRIANGLE_POINTS, {{0, 1, 2}}, 1, READING_TRIANGLE},
    {"counts up to 3 make one triangle",
     "tri 3 4\n0 0 0\n1 0 0\n0 1 0\n1 2 0 1 2\n1 0 2 1 0\n1 -1 1 2 0\n1 1 0 2 1\n", 1,
     TRIANGLE_POINTS, {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}}, 1,
     "Reading tri with 3 vertexes and 4 polygons...\n"},
    {"truncation, axis swap, negation after truncation", "v 1 0\n1.9 -2.5 0.7\n", 1,
     {{1, 0, -2}}, {}, 2, "Reading v with 1 vertexes and 0 polygons...\n"},
    {"scale 2", "v 1 0\n1 2 3\n", 2, {{2, -6, 4}}, {}, 6,
     "Reading v with 1 vertexes and 0 polygons...\n"},
    {"negative scale, numbers after the third ignored", "v 1 0\n1 2 3 99\n", -1,
     {{-1, 3, -2}}, {}, 3, "Reading v with 1 vertexes and 0 polygons...\n"},
    {"coordinates at the bound", "v 1 0\n-4096 4096.9 4096\n", 1, {{-4096, -4096, 4096}}, {},
     4096, "Reading v with 1 vertexes and 0 polygons...\n"},
    {"words that are not numbers count 0", "cube x y\n", 1, {}, {}, 0,
     "Reading cube with 0 vertexes and 0 polygons...\n"},
    {"quad split", quad("0 0 10", "1 4 0 1 2 3\n"), 1,
     {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}}, {{0, 1, 2}, {0, 2, 3}}, 10,
     "Reading q with 4 vertexes and 1 polygons...\n"},
    {"quad whose fourth corner is the second", quad("10 0 0", "1 4 0 1 2 3\n"), 1,
     {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {10, 0, 0}}, {{0, 1, 2}}, 10,
     "Reading q with 4 vertexes and 1 polygons...\n"},
    {"quad whose fourth corner truncates onto the third", quad("10.7 0.2 10.9", "1 4 0 1 2 3\n"),
     1, {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {10, -10, 0}}, {{0, 1, 2}}, 10,
     "Reading q with 4 vertexes and 1 polygons...\n"},
    {"quad whose fourth token is the line feed", quad("0 0 10", "1 4 1 2 3 \n"), 1,
     {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}}, {{1, 2, 3}, {1, 3, 0}}, 10,
     "Reading q with 4 vertexes and 1 polygons...\n"},
    {"a line longer than one read", "t 3 2\n0 0 0\n1 0 0\n0 1 0\n" + long_polygon_line(), 1,
     TRIANGLE_POINTS, {{0, 1, 2}, {2, 1, 0}}, 1, "Reading t with 3 vertexes and 2 polygons...\n"},
    {"two objects: numbers continue after the first",
     quad("0 0 10", "1 4 0 1 2 3\n") + "\ntri 3 2\n0 0 0\n1 0 0\n0 1 0\n0 3 0 1 2\n0 3 2 1 0\n", 1,
     {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
     {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {6, 5, 4}}, 10,
     "Reading q with 4 vertexes and 1 polygons...\nReading tri with 3 vertexes and 2 polygons...\n"},
};

TEST(Loader, AcceptsWellFormedFiles) {
    for (const Accepted& c : ACCEPTED) {
        SCOPED_TRACE(c.label);
        LoadResult r = load_text(c.text, c.scale);
        // Leaves the whole test at the first refused file, since the store then has nothing worth
        // comparing; the trace label tells which row it was.
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(stored_vertices(), c.vertices);
        EXPECT_EQ(stored_triangles(), c.triangles);
        EXPECT_EQ(radius, c.radius);
    }
}

TEST(Loader, CrlfFileLoadsLikeItsLfTwin) {
    // Built by appending: GCC 12 warns falsely about "literal" + std::string at -O3.
    std::string text = "\n";
    // The quad line names three indices and then a blank, so the line ending stands in for the
    // fourth: "\n" in one file, "\r\n" in its twin. Both have to be read alike.
    text += quad("0 0 10", "\n1 4 0 1 2 \n\n");
    text += "\n\ntri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2 \n";
    LoadResult lf = load_text(text);
    ASSERT_EQ(lf.code, 0);
    // Copied out before the second load, which fills the same store.
    std::vector<Point> lf_vertices = stored_vertices(), lf_triangles = stored_triangles();
    LoadResult cr = load_text(crlf(text));
    ASSERT_EQ(cr.code, 0);
    EXPECT_EQ(cr.out, lf.out);
    EXPECT_EQ(stored_vertices(), lf_vertices);
    EXPECT_EQ(stored_triangles(), lf_triangles);
}

std::string vertex_lines(int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        // Lays the points on a grid 4000 wide, which keeps every coordinate under the 4096 bound
        // and all points distinct. Vertex 4001 is (1,1), and even vertex 14999 is only (3999,3).
        text += std::to_string(i % 4000) + " " + std::to_string(i / 4000) + " 0\n";
    }
    return text;
}

// The largest files the store holds: 15000 vertices, and 15000 triangles from split quads.
std::string filled_model(int vertices, int quads, int triangles) {
    std::string text =
        "full " + std::to_string(vertices) + " " + std::to_string(quads + triangles) + "\n";
    text += vertex_lines(vertices);
    // A unit square on that grid: (0,0), (1,0), (1,1), (0,1). Its corners differ, so each quad
    // yields two triangles. Any quads at all need at least 4002 vertices, or index 4001 is refused
    // with -14 first.
    for (int i = 0; i < quads; i++) text += "1 4 0 1 4001 4000\n";
    for (int i = 0; i < triangles; i++) text += "1 3 0 1 2\n";
    return text;
}

TEST(Loader, FillsTheStoreToCapacity) {
    // 7500 quads split into exactly 15000 triangles, so both limits are reached but not passed.
    // One more triangle, as in the refusal table, gives -12 although the file declares only 7501
    // polygons.
    LoadResult r = load_text(filled_model(MAXVERTICES, MAXPOLYS / 2, 0));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(totalvertex, uint32_t(MAXVERTICES));
    EXPECT_EQ(Numb, uint32_t(MAXPOLYS));
}

struct Refused {
    const char* label;
    std::string text;
    float scale;
    int code;
};

// Limits are judged on what would be stored. Vertices add up over objects (10000 + 5001 gives
// -11), and 4096.9 is accepted above because it truncates to 4096, while 4097 gives -16. An index
// is checked against its own object: in the second triangle -3 would reach vertex 0 of the first,
// and is still refused. At the end of the polygon lines, blanks without a line feed give -7, with
// one -8, and no further text -6.
const Refused REFUSED[] = {
    {"blanks where the object line goes", "   \n", 1, -1},
    {"object line of two words", "cube 8\n", 1, -1},
    {"file ends in the vertex lines", "tri 3 1\n0 0 0\n1 0 0\n\n", 1, -4},
    {"vertex line of two numbers", "tri 3 1\n0 0 0\n1 0\n", 1, -5},
    {"blanks among the vertex lines", "tri 3 1\n0 0 0\n \t \n", 1, -5},
    {"CRLF blanks among the vertex lines", "tri 3 1\r\n0 0 0\r\n  \r\n", 1, -5},
    {"file ends in the polygon lines", "tri 3 2\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n\n", 1, -6},
    {"last line of blanks, no line feed", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n   ", 1, -7},
    {"blanks among the polygon lines", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n   \n", 1, -8},
    {"polygon line with a colour only", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1\n", 1, -8},
    {"two indices for a triangle", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1\n", 1, -9},
    {"count 2 with two indices", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2 0 1\n", 1, -9},
    {"quad without its fourth index", quad("0 0 10", "1 4 0 1 2"), 1, -9},
    {"five corners", "p 5 1\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n2 2 0\n1 5 0 1 2 3 4\n", 1, -10},
    {"more than 15000 vertices", "big 15001 0\n", 1, -11},
    {"15001 vertices over two objects", "a 10000 0\n" + vertex_lines(10000) + "b 5001 0\n", 1, -11},
    {"a vertex count beyond 32 bits", "big 99999999999 0\n", 1, -11},
    {"15001 triangles", filled_model(3, 0, MAXPOLYS + 1), 1, -12},
    {"quads split beyond 15000 triangles", filled_model(8002, MAXPOLYS / 2, 1), 1, -12},
    {"negative vertex count", "neg -1 0\n", 1, -13},
    {"negative polygon count", "neg 0 -2\n", 1, -13},
    {"index past the object", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 3\n", 1, -14},
    {"negative index", "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 -1 2\n", 1, -14},
    {"fourth index past the object", quad("0 0 10", "1 4 0 1 2 4\n"), 1, -14},
    {"index into the previous object",
     "tri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\ntri 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 -3\n", 1, -14},
    {"coordinate beyond 32 bits", "v 1 0\n1e10 0 0\n", 1, -15},
    {"coordinate not a number", "v 1 0\n0 nan 0\n", 1, -15},
    {"infinite coordinate", "v 1 0\n0 0 -inf\n", 1, -15},
    {"scale pushes a coordinate beyond 32 bits", "v 1 0\n1 0 0\n", 1e30f, -15},
    {"coordinate beyond the bound", "v 1 0\n4097 0 0\n", 1, -16},
    {"negated coordinate beyond the bound", "v 1 0\n0 0 -4097\n", 1, -16},
    {"scale pushes a coordinate beyond the bound", "v 1 0\n0 1000 0\n", 5, -16},
    {"object name of 100 characters", std::string(100, 'n') + " 0 0\n", 1, -17},
    {"count word of 100 characters", "n 0 " + std::string(99, '0') + "1\n", 1, -17},
};

TEST(Loader, RefusesBrokenFilesWithTheirCode) {
    for (const Refused& c : REFUSED) {
        SCOPED_TRACE(c.label);
        // Compares the code alone; what a refused load leaves in the store is not checked.
        EXPECT_EQ(load_text(c.text, c.scale).code, c.code);
    }
}

TEST(Loader, RefusalsAfterTheObjectLineAreAnnounced) {
    // The object line is read and printed before its counts are judged.
    EXPECT_EQ(load_text("neg -1 5\n").out, "Reading neg with -1 vertexes and 5 polygons...\n");
    EXPECT_EQ(load_text("big 15001 0\n").out, "Reading big with 15001 vertexes and 0 polygons...\n");
    // An overlong word is refused before the line is announced, so nothing is printed, unlike the
    // count errors above.
    EXPECT_EQ(load_text(std::string(100, 'n') + " 0 0\n").out, "");
    // 99 characters is the longest name accepted. With both counts 0 the object is complete
    // without further lines.
    LoadResult ok = load_text(std::string(99, 'n') + " 0 0\n");
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, "Reading " + std::string(99, 'n') + " with 0 vertexes and 0 polygons...\n");
}

TEST(Loader, EveryCodeHasItsLine) {
    // Codes -7, -8 and -9 share one text, so only the number tells these failures apart.
    const std::pair<int, const char*> lines[] = {
        {-1, "I didn't find the format: object_name #vertices #polys."},
        {-4, "I didn't find the correct number of vertices."},
        {-5, "There was a vertex line without three numbers."},
        {-6, "I didn't find the correct number of polygons."},
        {-7, "I didn't find the correct polygon line format."},
        {-8, "I didn't find the correct polygon line format."},
        {-9, "I didn't find the correct polygon line format."},
        {-10, "This version only supports 3 and 4 point polygons."},
        {-11, "This version only supports 15000 vertices."},
        {-12, "This version only supports 15000 triangles."},
        {-13, "I found a negative number of vertices or polygons."},
        {-14, "I found a polygon with a vertex outside its object."},
        {-15, "There was a vertex coordinate that is not a number or does not fit in 32 bits."},
        {-16, "There was a vertex coordinate beyond 4096 after scaling; try a smaller scale."},
        {-17, "I found an object line word longer than 99 characters."},
    };
    for (const auto& [code, line] : lines) {
        ASSERT_NE(plg_error_line(code), nullptr) << code;
        EXPECT_STREQ(plg_error_line(code), line) << code;
    }
    // Success, the unused numbers -2 and -3 inside the range, the first number past its end and a
    // positive one all yield null, so a caller has to test the result before printing it.
    for (int code : {0, -2, -3, -18, 1}) EXPECT_EQ(plg_error_line(code), nullptr) << code;
}

}  // namespace
