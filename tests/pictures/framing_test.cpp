// Pictures taken without a person: the framing's arithmetic against the program's, the zoom
// glintorb-headless --fit holds, and thumbnails of shapes a file manager meets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include "frontends/common/framing.h"
#include "frontends/common/png_image.h"
#include "pictures/shapes.h"
#include "scene/scene.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

static_assert(FRAMING_EYE_LIMIT == PLG_EYE_LIMIT, "framing knows the loop's largest distance");
static_assert(FRAMING_EYE_LIMIT / 2 == PLG_COORD_LIMIT, "and the loader's coordinate bound");

const std::string THUMBNAILER = std::string(GLINTORB_BINARY_DIR) + "/bin/glintorb-thumbnailer";

// The loop's Space and V, frame by frame, as the report's "Distance:" shows them.
TEST(FramingZoom, FollowsTheLoopsRules) {
    struct Case {
        const char* name;
        int32_t start, dmi;
        double wanted;
        ZoomPlan::Key key;
        int frames;
        int32_t distance;
    };
    const Case cases[] = {
        {"out to the first distance past it", 150, 2, 277.1, ZoomPlan::V, 64, 278},
        {"in to the last distance before it", 1500, 11, 500.0, ZoomPlan::SPACE, 90, 510},
        {"Space stops at twice the step", 25, 11, 5.0, ZoomPlan::SPACE, 1, 14},
        {"V stops at the largest distance", 6000, 41, 10000.0, ZoomPlan::V, 54, 8192},
        {"a negative step reverses the keys", 150, -2, 277.1, ZoomPlan::SPACE, 64, 278},
        {"already there", 300, 3, 299.5, ZoomPlan::NONE, 0, 300},
        {"a point of a model", 0, 1, 0.0, ZoomPlan::NONE, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoomPlan plan = framing_zoom(c.start, c.dmi, c.wanted);
        EXPECT_EQ(plan.key, c.key);
        EXPECT_EQ(plan.frames, c.frames);
        EXPECT_EQ(plan.distance, c.distance);
    }
}

TEST(FramingMeasure, ReadsTheModelAsTheLoaderStoresIt) {
    ScratchDir dir("framing_measure");
    // Two objects, CRLF lines and blank lines; coordinates truncated after scaling.
    std::string two = dir.write("two.plg",
                                "a 2 1\r\n-10.9 0 0\r\n\r\n30 0 0\r\n1 3 0 1 0\r\n\n"
                                "b 1 0\n0 -20 5\n");
    ModelExtent extent;
    std::string error;
    ASSERT_TRUE(framing_measure(two, 1.0f, extent, &error)) << error;
    EXPECT_EQ(extent.vertices, 3u);
    EXPECT_EQ(extent.polygons, 1u);
    EXPECT_EQ(extent.radius, 30);
    // Stored x from -10 to 30 (midpoint 10), y -5..0 (-2), z -20..0 (-10): the farthest
    // point from (10, -2, -10) is (30, 0, 0).
    EXPECT_DOUBLE_EQ(extent.sphere, std::sqrt(400.0 + 4.0 + 100.0));
    ASSERT_TRUE(framing_measure(two, 0.5f, extent, &error)) << error;
    EXPECT_EQ(extent.radius, 15);

    ModelExtent empty;
    ASSERT_TRUE(framing_measure(dir.write("empty.plg", ""), 1.0f, empty, &error));
    EXPECT_EQ(empty.vertices, 0u);
    EXPECT_EQ(empty.polygons, 0u);
    EXPECT_FALSE(framing_measure(dir.write("short.plg", "c 8 6\n1 2 3\n"), 1.0f, extent, &error));
    EXPECT_FALSE(framing_measure(dir.file("missing.plg"), 1.0f, extent, &error));
}

// The program's report after a run without keys says its start distance, 3 * radius / 2.
TEST(FramingMeasure, GivesTheProgramsRadiusForEveryBundledModel) {
    ScratchDir dir("framing_radius");
    dir.add_default_envmap();
    for (const char* model : {"cube", "torus", "knot", "knot8000", "knot15000"}) {
        SCOPED_TRACE(model);
        ModelExtent extent;
        ASSERT_TRUE(framing_measure(data_path(std::string(model) + ".plg"), 1.0f, extent, nullptr));
        RunResult run = run_headless({"--keys", "1:+esc", "--", data_path(std::string(model) + ".plg")}, "1 ", dir.path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("Distance: " + std::to_string(3 * extent.radius / 2) + ","), std::string::npos)
            << run.out;
    }
}

// The share of opaque pixels, and whether any of them lies on the border.
struct Coverage {
    double share = 0.0;
    bool touches_edge = false;
};

Coverage coverage_of(const RgbaImage& image) {
    Coverage c;
    size_t opaque = 0;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            if (image.rgba[(size_t(y) * image.width + x) * 4 + 3] == 0) continue;
            opaque++;
            if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1) c.touches_edge = true;
        }
    }
    c.share = double(opaque) / (double(image.width) * image.height);
    return c;
}

Coverage coverage_of(const IndexedImage& image) {
    RgbaImage as_rgba;
    as_rgba.width = image.width;
    as_rgba.height = image.height;
    for (uint8_t p : image.pixels) as_rgba.rgba.insert(as_rgba.rgba.end(), {p, p, p, uint8_t(p == 0 ? 0 : 255)});
    return coverage_of(as_rgba);
}

// --fit is the program's own V held: its first counted presentation is the plain run's after
// the same frames of V, and its report gives the distance the framing computed.
TEST(HeadlessFit, ZoomsWithTheProgramsOwnKeys) {
    ScratchDir dir("headless_fit");
    dir.add_default_envmap();
    RunResult fit = run_headless({"--fit", "--keys", "1:+esc", "--shot", "1:fit.png", "--", data_path("cube.plg")}, "3 ",
                                 dir.path());
    ASSERT_EQ(fit.status, 0) << fit.out << fit.err;
    // The cube: radius 100, start 150, step 2; its sphere of 173.2 fills 85 % of 480 rows at
    // 277.7, so 64 frames of V bring it to 278.
    EXPECT_NE(fit.out.find("Distance: 278, theta:0, phi:60"), std::string::npos) << fit.out;
    RunResult plain = run_headless({"--keys", "0:+v,64:-v,65:+esc", "--shot", "65:plain.png", "--", data_path("cube.plg")},
                                   "3 ", dir.path());
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    IndexedImage a, b;
    std::string error;
    ASSERT_TRUE(png_read_indexed(dir.file("fit.png"), a, &error)) << error;
    ASSERT_TRUE(png_read_indexed(dir.file("plain.png"), b, &error)) << error;
    EXPECT_TRUE(a.pixels == b.pixels);

    // --fill moves the camera; with --fit off the first camera stays.
    RunResult half = run_headless({"--fit", "--fill", "40", "--keys", "1:+esc", "--", data_path("cube.plg")}, "3 ",
                                  dir.path());
    EXPECT_EQ(half.status, 0);
    EXPECT_EQ(half.out.find("Distance: 278,"), std::string::npos) << half.out;
    RunResult off = run_headless({"--keys", "1:+esc", "--", data_path("cube.plg")}, "3 ", dir.path());
    EXPECT_NE(off.out.find("Distance: 150,"), std::string::npos) << off.out;
}

// A cube at +-4000 needs about 11 100 in 640 x 480 and 22 000 in 320 x 200, beyond the loop's
// 8192: --fit passes a scale argument, and the model fits the frame in every mode.
TEST(HeadlessFit, ScalesAModelBeyondTheLargestDistance) {
    ScratchDir dir("headless_fit_scale");
    dir.add_default_envmap();
    std::string big = dir.write("big.plg", box_plg(8000, 8000, 8000));
    for (const char* mode : {"1 ", "3 ", "5 "}) {
        SCOPED_TRACE(mode);
        RunResult run = run_headless({"--fit", "--keys", "1:+esc", "--shot", "1:big.png", "--", big}, mode, dir.path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        std::smatch distance;
        ASSERT_TRUE(std::regex_search(run.out, distance, std::regex("Distance: (\\d+),"))) << run.out;
        EXPECT_LT(std::stoi(distance[1]), FRAMING_EYE_LIMIT);
        IndexedImage shot;
        ASSERT_TRUE(png_read_indexed(dir.file("big.png"), shot, nullptr));
        Coverage c = coverage_of(shot);
        EXPECT_FALSE(c.touches_edge);
        EXPECT_GT(c.share, 0.15);
    }
}

// Square thumbnails that hold the whole model with a margin, and a box that fills a quarter.
TEST(Thumbnail, ShowsTheWholeModel) {
    ScratchDir dir("thumbnail_shapes");
    struct Case {
        std::string name;
        std::string model;
        double at_least;   // share of the picture the model covers
    };
    std::vector<Case> cases = {
        {"cube", data_path("cube.plg"), 0.25},
        {"box", dir.write("box.plg", box_plg(300, 100, 200)), 0.25},
        {"flat box", dir.write("flat.plg", box_plg(400, 20, 400)), 0.1},
        {"tall cylinder", dir.write("tall.plg", cylinder_plg(50, 300, 24)), 0.1},
    };
    for (const char* model : {"torus", "knot", "knot8000", "knot15000"}) {
        cases.push_back({model, data_path(std::string(model) + ".plg"), 0.1});
    }
    if (GLINTORB_IMPORT_BUILT) {
        // A box as it rests, on its largest face (the file's z is up).
        cases.push_back({"box STL", dir.write("box.stl", box_stl(30, 20, 10)), 0.25});
        cases.push_back({"cube STL", dir.write("cube.stl", box_stl(8000, 8000, 8000)), 0.25});
    }
    for (const Case& c : cases) {
        for (int size : {128, 256}) {
            SCOPED_TRACE(c.name + " at " + std::to_string(size));
            std::string out = dir.file("thumb.png");
            RunResult run = run_program(THUMBNAILER, {"-s", std::to_string(size), c.model, out}, "", dir.path());
            ASSERT_EQ(run.status, 0) << run.err;
            RgbaImage image = read_rgba(out);
            ASSERT_TRUE(image.ok);
            EXPECT_EQ(image.width, size);
            EXPECT_EQ(image.height, size);
            Coverage covered = coverage_of(image);
            EXPECT_FALSE(covered.touches_edge);
            EXPECT_GE(covered.share, c.at_least);
        }
    }
}

// Nothing to draw is a failure: one line naming the file, status 1, nothing written, from the
// thumbnailer and the turntable alike.
TEST(Thumbnail, RefusesAModelWithoutPolygons) {
    const std::string turntable = std::string(GLINTORB_BINARY_DIR) + "/bin/glintorb-turntable";
    ScratchDir dir("thumbnail_empty");
    std::vector<std::string> models = {
        dir.write("empty.plg", ""),
        dir.write("nothing.plg", "nothing 0 0\n"),
        dir.write("points.plg", "points 3 0\n0 0 0\n10 0 0\n0 10 0\n"),
    };
    if (GLINTORB_IMPORT_BUILT) models.push_back(dir.write("empty.stl", "solid empty\nendsolid empty\n"));
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        RunResult run = run_program(THUMBNAILER, {"-s", "128", model, "out.png"}, "", dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(model), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(dir.file("out.png")));
        if (!fs::exists(turntable)) continue;
        run = run_program(turntable, {model, "out.gif"}, "", dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(model), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(dir.file("out.gif")));
    }
}

}  // namespace
