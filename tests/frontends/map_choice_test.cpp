// --map's value as every front end and tool reads it: a look's name, a picture converted by
// glintorb-mkenv, an env.map file; refusals in one line, with nothing left behind. And the
// thumbnailer drawing with the map chosen.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "envmapfile/envmapfile.h"
#include "frontends/common/map_choice.h"
#include "frontends/common/png_image.h"
#include "frontends/common/shared_files.h"
#include "platform/video.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    return std::string(GLINTORB_SOURCE_DIR) + "/tests/fixtures/envmap/" + name;
}

// The palette (6-bit DAC values) of the map that `value` names, as map_install makes it.
std::vector<unsigned char> chosen_palette(const std::string& value, const ScratchDir& dir) {
    std::string error;
    const std::string path = dir.file("expected.map");
    EXPECT_TRUE(map_install(value, path, &error)) << error;
    std::vector<unsigned char> contents(ENVMAP_CONTENTS_MAX), dac(768), texels(65536);
    char message[200] = "";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return dac;
    EXPECT_GE(envmap_read(file, "expected.map", contents.data(), message, sizeof message), 0) << message;
    std::fclose(file);
    fs::remove(path);
    envmap_unpack(contents.data(), dac.data(), texels.data());
    return dac;
}

// The longest env.map the reader takes: 70000 compressed blocks, each a control word and one
// literal (7 bytes for one byte of contents), then the zero length.
std::string longest_map() {
    std::string map;
    for (int i = 0; i < ENVMAP_CONTENTS_MAX; i++) map += std::string("\3\0\0\0\0\0", 6) + char(i % 251);
    return map + std::string(4, '\0');
}

TEST(MapChoice, LooksPicturesAndMapsBecomeTheRunsEnvMap) {
    ScratchDir dir("map-choice");
    dir.add_default_envmap();
    dir.write("longest.map", longest_map());
    const std::string jpeg = dir.file("matcap.jpeg");
    fs::copy_file(fixture("quadrants.jpg"), jpeg);
    // A JPEG with another name still is a picture, by its first bytes.
    const std::string unnamed = dir.file("matcap-without-ending");
    fs::copy_file(fixture("quadrants.jpg"), unnamed);
    for (const std::string& value : {std::string("gold"), jpeg, unnamed, dir.file("env.map"), dir.file("longest.map")}) {
        SCOPED_TRACE(value);
        const std::string target = dir.file("chosen.map");
        std::string error;
        ASSERT_TRUE(map_install(value, target, &error)) << error;
        EXPECT_TRUE(map_check(target, "chosen.map", &error)) << error;
        if (value == "gold") {
            EXPECT_EQ(read_file(target), read_file(shared_folder() + "/maps/gold.map"));
        } else if (value == dir.file("longest.map")) {
            EXPECT_EQ(read_file(target), read_file(value));
        }
        fs::remove(target);
    }
    EXPECT_EQ(map_look_names().size(), 8u);
}

TEST(MapChoice, RefusesInOneLineAndLeavesNothing) {
    ScratchDir dir("map-refusals");
    dir.write("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    dir.write("broken.map", std::string(4, '\0'));
    dir.write("notes.txt", "not a map\n");
    fs::create_directory(dir.file("folder"));
    // Read no further than the longest map and one byte more; half a map ends early.
    dir.write("too-long.map", longest_map() + "x");
    dir.write("half.map", read_file(default_envmap_path()).substr(0, fs::file_size(default_envmap_path()) / 2));
    ASSERT_EQ(mkfifo(dir.file("pipe.map").c_str(), 0600), 0);
    const std::tuple<std::string, std::string> cases[] = {
        {dir.file("too-long.map"), "too-long.map: longer than any env.map (over 490004 bytes)"},
        {dir.file("half.map"), "half.map"},
        {dir.file("pipe.map"), "pipe.map: not a file"},
        {"/dev/zero", "/dev/zero: not a file"},
        {dir.file("broken.png"), "broken.png"},
        {dir.file("broken.map"), "broken.map holds 0 bytes of contents"},
        {dir.file("notes.txt"), "notes.txt"},
        {dir.file("folder"), "folder: not a file"},
        {"marble", "no file and no look is called marble (the looks: chrome, clay, gold, jade, normal, pearl, studio, toon)"},
        {"../maps/gold", "no file and no look is called ../maps/gold"},
        {"", "--map takes"},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(value);
        std::string error;
        EXPECT_FALSE(map_install(value, dir.file("chosen.map"), &error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_NE(entry.path().filename().string().rfind("chosen.map", 0), 0u) << entry.path();
        }
    }
}

// Every colour of the thumbnail is one of the chosen map's, whichever way it is chosen, in a
// folder with no env.map (at 480, the side of 640 x 480's centre square, nothing is averaged).
TEST(MapChoice, TheThumbnailerDrawsWithTheChosenMap) {
    ScratchDir dir("map-thumbnail");
    fs::copy_file(fixture("quadrants.jpg"), dir.file("matcap.jpg"));
    const std::string thumbnailer = std::string(GLINTORB_BINARY_DIR) + "/bin/glintorb-thumbnailer";
    for (const std::string& value : {std::string("gold"), std::string("matcap.jpg")}) {
        SCOPED_TRACE(value);
        const std::vector<unsigned char> dac = chosen_palette(value == "gold" ? value : dir.file(value), dir);
        RunResult r = run_program(thumbnailer, {"--map", value, "-s", "480", data_path("torus.plg"), "thumb.png"}, "",
                                  dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        // The chosen map's colours, as the screen shows them (8-bit from the 6-bit DAC).
        std::set<std::tuple<int, int, int>> colours;
        for (int i = 0; i < 256; i++) {
            colours.insert({dac_to_8bit(dac[3 * i]), dac_to_8bit(dac[3 * i + 1]), dac_to_8bit(dac[3 * i + 2])});
        }
        png_image png = {};
        png.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&png, dir.file("thumb.png").c_str()));
        png.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
        ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr));
        int drawn = 0, foreign = 0;
        for (size_t p = 0; p < size_t(png.width) * size_t(png.height); p++) {
            const uint8_t* px = &rgba[4 * p];
            if (px[3] == 0) continue;
            drawn++;
            if (!colours.count({px[0], px[1], px[2]})) foreign++;
        }
        EXPECT_GT(drawn, 1000);
        EXPECT_EQ(foreign, 0);
    }
}

// The headless runner with --map in a folder without env.map: every colour of its screenshot
// is the chosen map's, and a refused map ends the run before the mode menu, in one line.
TEST(MapChoice, TheHeadlessRunnerDrawsWithTheChosenMapOrRefusesIt) {
    ScratchDir dir("map-headless");
    fs::copy_file(fixture("quadrants.jpg"), dir.file("matcap.jpg"));
    fs::copy_file(shared_folder() + "/maps/pearl.map", dir.file("some.map"));
    fs::copy_file(data_path("torus.plg"), dir.file("torus.plg"));
    fs::create_directory(dir.file("shots"));
    for (const std::string& value : {std::string("gold"), std::string("matcap.jpg"), std::string("some.map")}) {
        SCOPED_TRACE(value);
        const std::vector<unsigned char> dac = chosen_palette(value == "gold" ? value : dir.file(value), dir);
        RunResult r = run_program(GLINTORB_HEADLESS,
                                  {"--map", value, "--ticks-per-frame", "1", "--keys", "1:+esc", "--shot",
                                   "1:shots/frame.png", "--", "torus"},
                                  "3 ", dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("env.map")));
        std::string error;
        IndexedImage shot;
        ASSERT_TRUE(png_read_indexed(dir.file("shots/frame.png"), shot, &error)) << error;
        std::set<int> used(shot.pixels.begin(), shot.pixels.end());
        EXPECT_GT(used.size(), 20u);
        for (int index : used) {
            for (int c = 0; c < 3; c++) ASSERT_EQ(shot.rgb[size_t(3 * index + c)], dac_to_8bit(dac[size_t(3 * index + c)]));
        }
        fs::remove(dir.file("shots/frame.png"));
    }
    dir.write("damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    dir.write("damaged.map", std::string("\x10\0\0\0", 4) + "cut short");
    // Neither a pipe nobody writes to nor an endless device holds the run up.
    ASSERT_EQ(mkfifo(dir.file("pipe.map").c_str(), 0600), 0);
    for (const std::string& value :
         {std::string("damaged.png"), std::string("damaged.map"), std::string("pipe.map"), std::string("/dev/zero")}) {
        SCOPED_TRACE(value);
        RunResult r = run_program(GLINTORB_HEADLESS, {"--map", value, "--", "torus"}, "3 ", dir.path(), 20);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");   // not even the mode menu
        EXPECT_EQ(r.err.find("glintorb-headless: --map: "), 0u) << r.err;
        EXPECT_NE(r.err.find(value), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

}  // namespace
