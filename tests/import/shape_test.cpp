// What the import does to a model's shape for the viewer: welding, creases, orientation (as
// the viewer draws it), the up axis, the limits and simplification without folds.
#include <gtest/gtest.h>

#include <cmath>

#include "import/import_support.h"
#include "frontends/common/png_image.h"
#include "scene/scene.h"
#include "tools/import/simplify.h"

namespace {

// An STL cube shares no vertices: welding makes it 8, the default crease keeps the 90-degree
// edges sharp with 3 vertices per corner, 180 degrees makes it smooth.
struct Weld {
    std::vector<std::string> options;
    uint32_t vertices;
};

// A case as gtest prints it in a failure: its options.
void PrintTo(const Weld& c, std::ostream* os) {
    *os << (c.options.empty() ? "no options" : "");
    for (const std::string& o : c.options) *os << o << " ";
}

class Welding : public ::testing::TestWithParam<Weld> {};

TEST_P(Welding, AnStlCube) {
    ScratchDir dir("import-weld");
    dir.write("cube.stl", stl_binary(make_cube()));
    std::vector<std::string> args = {dir.file("cube.stl"), dir.file("cube.plg")};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    RunResult r = run_import(args);
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load_with_program(dir.file("cube.plg"));
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.vertices, GetParam().vertices);
    EXPECT_EQ(l.triangles, 12u);
    EXPECT_EQ(l.zero_normals, 0u);
    EXPECT_LT(l.volume6, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Welding,
                         ::testing::Values(Weld{{"--crease", "180"}, 8}, Weld{{}, 24}, Weld{{"--crease", "89"}, 24},
                                           Weld{{"--crease", "91"}, 8}),
                         [](const ::testing::TestParamInfo<Weld>& info) {
                             std::string options = "default";
                             if (!info.param.options.empty()) options.clear();
                             for (const std::string& o : info.param.options) options += o + " ";
                             return case_name(options);
                         });

// The viewer's picture of a sphere: the default map is sky above and ground below, so the
// outside of a sphere shows blue at the top and brown at the bottom; a sphere turned inside
// out (the --flip control) shows the opposite.
double blue_top_minus_bottom(const std::string& png) {
    IndexedImage image;
    std::string error;
    EXPECT_TRUE(png_read_indexed(png, image, &error)) << error;
    int top = image.height, bottom = -1;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            if (image.pixels[size_t(y) * image.width + x] != 0) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_GT(bottom - top, image.height / 4) << "the sphere is not on the screen";
    auto blueness = [&](int y0, int y1) {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = 0; x < image.width; x++) {
                uint8_t i = image.pixels[size_t(y) * image.width + x];
                if (i == 0) continue;
                sum += double(image.rgb[3 * i + 2]) - image.rgb[3 * i];
                n++;
            }
        return n ? sum / n : 0;
    };
    int third = (bottom - top) / 3;
    return blueness(top, top + third) - blueness(bottom - third, bottom + 1);
}

TEST(Orientation, TheViewerShowsTheOutsideOfASphere) {
    ScratchDir dir("import-orient");
    dir.add_default_envmap();
    dir.write("sphere.obj", obj_text(make_sphere(24, 32)));
    // An inside-out copy: the import turns it right by its volume.
    Mesh inverted = make_sphere(24, 32);
    for (size_t t = 0; t < inverted.triangle_count(); t++) std::swap(inverted.triangles[3 * t + 1], inverted.triangles[3 * t + 2]);
    dir.write("inverted.obj", obj_text(inverted));
    double outside[3];
    const std::vector<std::vector<std::string>> runs = {
        {dir.file("sphere.obj"), dir.file("a.plg")},
        {dir.file("inverted.obj"), dir.file("b.plg")},
        {dir.file("sphere.obj"), dir.file("c.plg"), "--flip"}};
    for (int i = 0; i < 3; i++) {
        RunResult r = run_import(runs[i]);
        ASSERT_EQ(r.status, 0) << r.err;
        RunResult shot = run_headless({"--ticks-per-frame", "1", "--keys", "2:+esc", "--shot", "1:" + dir.file("s.png"),
                                       "--", runs[i][1]},
                                      "1  ", dir.path());
        ASSERT_EQ(shot.status, 0) << shot.out << shot.err;
        outside[i] = blue_top_minus_bottom(dir.file("s.png"));
    }
    EXPECT_GT(outside[0], 20) << "sky on top, ground below";
    EXPECT_GT(outside[1], 20) << "the inside-out sphere is turned right";
    EXPECT_LT(outside[2], -20) << "the flipped control shows its inside";
}

// A tall box standing on Z, as CAD programs and slicers write STL, stands on Y in the file
// (the viewer's up) after a rotation: the shape is not mirrored, so it still faces out.
TEST(Upright, ZUpInputIsTurnedToStand) {
    ScratchDir dir("import-up");
    Mesh tall = make_box(1, 2, 6);   // tallest along z
    for (size_t v = 0; v < tall.vertex_count(); v++)   // a wedge: the top narrower on x
        if (tall.positions[3 * v + 2] > 0) tall.positions[3 * v] *= 0.25f;
    dir.write("tall.stl", stl_binary(tall));
    dir.write("tall.obj", obj_text(tall));
    struct Case {
        std::vector<std::string> args;
        int tall_axis;   // of the loader's stored coordinates: x, -z of the file, y of the file
    };
    // The loader stores (x, -z, y) of the file: the file's y (up) is its third axis.
    const Case cases[] = {{{dir.file("tall.stl"), dir.file("a.plg")}, 2},
                          {{dir.file("tall.obj"), dir.file("b.plg")}, 1},
                          {{dir.file("tall.obj"), dir.file("c.plg"), "--up", "z"}, 2},
                          {{dir.file("tall.stl"), dir.file("d.plg"), "--up", "y"}, 1}};
    for (const Case& c : cases) {
        RunResult r = run_import(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        Loaded l = load_with_program(c.args[1]);
        ASSERT_EQ(l.result, 0);
        int longest = 0;
        for (int a = 1; a < 3; a++)
            if (l.hi[a] - l.lo[a] > l.hi[longest] - l.lo[longest]) longest = a;
        EXPECT_EQ(longest, c.tall_axis) << c.args[1];
        EXPECT_LT(l.volume6, 0) << "still facing out: " << c.args[1];
        if (c.tall_axis == 2) {
            // The narrow end is the top: the widest x at the top is a quarter of the bottom's.
            int32_t top_x = 0, bottom_x = 0;
            for (uint32_t v = 0; v < l.vertices; v++) {
                int32_t* p = &l.xyz[3 * v];
                (p[2] > 0 ? top_x : bottom_x) = std::max(p[2] > 0 ? top_x : bottom_x, std::abs(p[0]));
            }
            EXPECT_LT(top_x * 3, bottom_x) << "upside down: " << c.args[1];
        }
    }
}

// A 100 000-triangle model comes within the viewer's limits, or within --max-triangles.
TEST(Limits, ALargeModelIsSimplifiedToFit) {
    ScratchDir dir("import-limits");
    Mesh big = make_sphere(159, 315, 0.08);
    ASSERT_GT(big.triangle_count(), 99000u);
    dir.write("big.stl", stl_binary(big));
    // With --crease 0 every corner is a vertex of its own, so the vertices are what limits.
    for (const auto& [options, most] : std::vector<std::pair<std::vector<std::string>, uint32_t>>{
             {{}, uint32_t(MAXPOLYS)}, {{"--max-triangles", "4000"}, 4000u}, {{"--crease", "0"}, uint32_t(MAXVERTICES) / 3}}) {
        std::vector<std::string> args = {dir.file("big.stl"), dir.file("big.plg")};
        args.insert(args.end(), options.begin(), options.end());
        RunResult r = run_import(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Loaded l = load_with_program(dir.file("big.plg"));
        ASSERT_EQ(l.result, 0);
        EXPECT_LE(l.triangles, most);
        EXPECT_GT(l.triangles, most * 9 / 10) << "simplified further than needed";
        EXPECT_LE(l.vertices, uint32_t(MAXVERTICES));
        EXPECT_EQ(l.zero_normals, 0u);
        EXPECT_LT(l.volume6, 0);
    }
}

// Plain simplification folds the surface; the import's does not, and it reports both counts.
TEST(Folds, SimplificationLeavesNoFolds) {
    Mesh big = make_sphere(159, 315, 0.08);
    for (bool prevent : {false, true}) {
        PipelineOptions options;
        options.prevent_folds = prevent;
        IntMesh out;
        ImportStats stats;
        std::string error;
        ASSERT_TRUE(run_pipeline(big, options, simplify, out, stats, error)) << error;
        EXPECT_EQ(stats.folds_before, 0u);
        IntMesh welded = out;   // the crease splits, welded back, to count folds over shared edges
        weld(welded);
        EXPECT_EQ(stats.folds_after, count_folds(welded));
        if (prevent) {
            EXPECT_LE(stats.folds_after, 1u) << "folds left after simplification";
            EXPECT_GT(stats.folds_repaired, 0u);
        } else {
            EXPECT_GT(stats.folds_after, 10u) << "plain simplification was expected to fold this model";
        }
    }
}

// The fold count itself: a flat pair of triangles has none, the same pair folded back has one.
TEST(Folds, CountsEdgesTurnedBack) {
    IntMesh m;
    m.xyz = {0, 0, 0, 100, 0, 0, 0, 100, 0, 100, 100, 0};
    m.triangles = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(count_folds(m), 0u);
    m.xyz[9] = -50, m.xyz[10] = 50, m.xyz[11] = 10;   // the fourth corner laid back over the first triangle
    EXPECT_EQ(count_folds(m), 1u);
}

}  // namespace

namespace {

// A model that cannot be brought within the limits is refused with a message: a cube whose
// every corner is a vertex of its own (crease 0) cannot have 4 triangles in 4 vertices.
TEST(Limits, AModelThatCannotFitIsRefused) {
    PipelineOptions options;
    options.crease_deg = 0;
    options.max_triangles = 4;
    options.max_vertices = 4;
    IntMesh out;
    ImportStats stats;
    std::string error;
    EXPECT_FALSE(run_pipeline(make_cube(), options, simplify, out, stats, error));
    EXPECT_NE(error.find("cannot be brought within 4 vertices and 4 triangles"), std::string::npos) << error;
}

}  // namespace
