// glintorb-mkenv: the default map loads and looks smooth and upright on screen; pictures
// keep their look through the map and back; bad use and bad input are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "envmapfile/envmapfile.h"
#include "frontends/common/png_image.h"
#include "support/support.h"

namespace {

RunResult mkenv(const std::vector<std::string>& args, const std::string& dir) {
    return run_program(GLINTORB_MKENV, args, "", dir);
}

std::string fixture(const std::string& name) {
    return std::string(GLINTORB_SOURCE_DIR) + "/tests/fixtures/envmap/" + name;
}

void load_map_in(const std::string& dir) {
    const auto back = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    do_decompress();
    std::filesystem::current_path(back);
}

// The 6-bit colour component c (0 red, 1 green, 2 blue) of stored texel (column, row).
int texel(int column, int row, int c) { return palette[3 * map[row * 256 + column] + c]; }

// The stored texel that appears at screen offset (dx right, dy down) from the sphere's
// centre: the screen shows the map turned by 180 degrees about (127, 127).
int shown(int dx, int dy, int c) { return texel(127 - dx, 127 - dy, c); }

TEST(Mkenv, DefaultMapLoadsSmoothAndUprightOnScreen) {
    ScratchDir dir("mkenv-default");
    RunResult r = mkenv({"env.map"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    load_map_in(dir.path());
    // Colour 0 is the screen's background.
    EXPECT_EQ(palette[0] | palette[1] | palette[2], 0);

    // Neighbouring texels differ little anywhere a normal can reach.
    int worst = 0;
    for (int row = 0; row < 255; row++) {
        for (int column = 0; column < 255; column++) {
            for (int c = 0; c < 3; c++) {
                worst = std::max(worst, std::abs(texel(column, row, c) - texel(column + 1, row, c)));
                worst = std::max(worst, std::abs(texel(column, row, c) - texel(column, row + 1, c)));
            }
        }
    }
    EXPECT_LE(worst, 8);

    // Sky above, ground below, as the screen shows them.
    EXPECT_GT(shown(0, -90, 2), shown(0, -90, 0) + 10);   // blue above
    EXPECT_GT(shown(0, 90, 0), shown(0, 90, 2));          // warm below
    // The brightest texel lies toward the upper left on screen.
    int best = -1, best_dx = 0, best_dy = 0;
    for (int dy = -127; dy <= 127; dy++) {
        for (int dx = -127; dx <= 127; dx++) {
            int v = shown(dx, dy, 0) + shown(dx, dy, 1) + shown(dx, dy, 2);
            if (v > best) best = v, best_dx = dx, best_dy = dy;
        }
    }
    EXPECT_LT(best_dx, -10);
    EXPECT_LT(best_dy, -10);
}

TEST(Mkenv, JpegPictureAppearsOnScreenAsDrawn) {
    ScratchDir dir("mkenv-jpeg");
    RunResult r = mkenv({fixture("quadrants.jpg"), "env.map"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    load_map_in(dir.path());
    EXPECT_EQ(palette[0] | palette[1] | palette[2], 0);
    struct Quadrant {
        int dx, dy, red, green, blue;   // 8-bit colours of the picture's quadrants
    } quadrants[] = {{-64, -64, 220, 30, 30}, {64, -64, 30, 200, 40},
                     {-64, 64, 30, 40, 210}, {64, 64, 240, 240, 240}};
    for (const Quadrant& q : quadrants) {
        SCOPED_TRACE(testing::Message() << "screen offset " << q.dx << ", " << q.dy);
        EXPECT_NEAR(shown(q.dx, q.dy, 0), q.red >> 2, 4);
        EXPECT_NEAR(shown(q.dx, q.dy, 1), q.green >> 2, 4);
        EXPECT_NEAR(shown(q.dx, q.dy, 2), q.blue >> 2, 4);
    }
}

TEST(Mkenv, PngRoundTripsThroughTheMapAndDecode) {
    ScratchDir dir("mkenv-png");
    // 300 x 200: a gradient across the centred 200 x 200 square, red bars beside it that the
    // square crop drops.
    std::vector<uint8_t> rgb(768), pixels(300 * 200);
    for (int i = 0; i < 255; i++) rgb[3 * i] = uint8_t(i), rgb[3 * i + 1] = uint8_t(255 - i), rgb[3 * i + 2] = 128;
    rgb[3 * 255] = 255;
    for (int y = 0; y < 200; y++) {
        for (int x = 0; x < 300; x++) {
            pixels[size_t(y * 300 + x)] = (x < 50 || x >= 250) ? 255 : uint8_t((x - 50) * 254 / 199);
        }
    }
    std::string error;
    ASSERT_TRUE(png_write_indexed(dir.file("in.png"), 300, 200, pixels.data(), rgb.data(), &error)) << error;

    RunResult r = mkenv({"--", "in.png", "env.map"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    for (bool as_shown : {false, true}) {
        SCOPED_TRACE(as_shown ? "--as-shown" : "as stored");
        std::vector<std::string> args = {"--decode", "env.map", "out.png"};
        if (as_shown) args.insert(args.begin() + 1, "--as-shown");
        r = mkenv(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        IndexedImage out;
        ASSERT_TRUE(png_read_indexed(dir.file("out.png"), out, &error)) << error;
        ASSERT_EQ(out.width, 256);
        ASSERT_EQ(out.height, 256);
        int worst = 0;
        for (int y = 0; y < 255; y++) {
            for (int x = 0; x < 255; x++) {
                const int screen_x = as_shown ? x : 254 - x;
                const int expected = std::clamp(int(std::lround(screen_x / 254.0 * 200 - 0.5)), 0, 199) * 254 / 199;
                const uint8_t* p = &out.rgb[3 * out.pixels[size_t(y * 256 + x)]];
                worst = std::max({worst, std::abs(p[0] - expected), std::abs(p[1] - (255 - expected)),
                                  std::abs(p[2] - 128)});
            }
        }
        EXPECT_LE(worst, 12);
    }
}

TEST(Mkenv, RefusesBadUseAndBadInput) {
    ScratchDir dir("mkenv-bad");
    dir.write("notes.txt", "not a picture\n");
    dir.write("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    dir.write("broken.map", std::string(4, '\0'));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;   // part of the error stream
    };
    const Case cases[] = {
        {{}, 2, "usage: glintorb-mkenv"},
        {{"a", "b", "c"}, 2, "too many arguments"},
        {{"-x", "out.map"}, 2, "unknown option -x"},
        {{"--decode", "env.map"}, 2, "--decode takes"},
        {{"missing.png", "out.map"}, 1, "missing.png: No such file or directory"},
        {{"notes.txt", "out.map"}, 1, "notes.txt: not a PNG or JPEG image"},
        {{"broken.png", "out.map"}, 1, "broken.png"},
        {{"--decode", "broken.map", "out.png"}, 1, "broken.map holds 0 bytes of contents"},
        {{"--decode", "missing.map", "out.png"}, 1, "cannot open missing.map"},
        {{"nofolder/out.map"}, 1, "cannot write nofolder/out.map"},
        {{"--look", "marble", "out.map"}, 2, "no look is called marble (the looks: chrome, studio"},
        {{"--look", "gold"}, 2, "--look takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult r = mkenv(c.args, dir.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.map")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
    }
    RunResult help = mkenv({"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("turned by 180 degrees"), std::string::npos);
}

// Every bundled look is listed, loads through the program's reader with colour 0 black, and
// differs from every other one in at least a quarter of the texels, as the screen shows them.
TEST(Mkenv, LooksAreListedLoadAndDifferFromEachOther) {
    ScratchDir dir("mkenv-looks");
    RunResult list = mkenv({"--list-looks"}, dir.path());
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> names;
    std::istringstream lines(list.out);
    for (std::string line; std::getline(lines, line);) names.push_back(line.substr(0, line.find(' ')));
    ASSERT_GE(names.size(), 8u);
    EXPECT_EQ(names[0], "chrome");

    std::vector<std::vector<uint8_t>> shown_rgb;   // 6-bit components of every texel
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        RunResult r = mkenv({"--look", name, "env.map"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        load_map_in(dir.path());
        EXPECT_EQ(palette[0] | palette[1] | palette[2], 0);
        std::vector<uint8_t> rgb(256 * 256 * 3);
        for (int i = 0; i < 256 * 256; i++) {
            for (int c = 0; c < 3; c++) rgb[size_t(3 * i + c)] = palette[3 * map[i] + c];
        }
        shown_rgb.push_back(rgb);
    }
    // The default map is the chrome look, byte for byte.
    ASSERT_EQ(mkenv({"default.map"}, dir.path()).status, 0);
    ASSERT_EQ(mkenv({"--look", "chrome", "chrome.map"}, dir.path()).status, 0);
    EXPECT_EQ(read_file(dir.file("default.map")), read_file(dir.file("chrome.map")));
    for (size_t a = 0; a < names.size(); a++) {
        for (size_t b = a + 1; b < names.size(); b++) {
            int differing = 0;
            for (int i = 0; i < 256 * 256; i++) {
                int most = 0;
                for (int c = 0; c < 3; c++) {
                    most = std::max(most, std::abs(shown_rgb[a][size_t(3 * i + c)] - shown_rgb[b][size_t(3 * i + c)]));
                }
                if (most > 4) differing++;
            }
            EXPECT_GE(differing, 256 * 256 / 4) << names[a] << " and " << names[b];
        }
    }
}

}  // namespace
