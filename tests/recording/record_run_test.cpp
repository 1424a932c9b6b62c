// Recordings of whole runs: glintorb-headless --record against --shot screenshots of the same
// presentations, and glintorb-turntable's one full turn.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "frontends/common/aspect.h"
#include "frontends/common/png_image.h"
#include "platform/video.h"
#include "recording/gif_decode.h"
#include "support/support.h"

namespace {

// Runs the recorder and the turntable as separate programs in scratch folders, then decodes the
// GIFs they leave and checks frames, palettes and delays. The parameterised Record cases compare
// GIF frames with PNG screenshots taken by the very same run. The Turntable tests expect 360
// divided by the step as the frame count and take the expected palette from an env.map. Refusals
// are judged by exit status and error text, and where a file is at stake also by what is left on
// disk.
const std::string TURNTABLE = std::string(GLINTORB_BINARY_DIR) + "/bin/glintorb-turntable";

// A screenshot as the recording shows it: rows repeated to 4:3 unless native.
std::vector<uint8_t> as_recorded(const IndexedImage& shot, bool native) {
    if (native) return shot.pixels;
    // The height follows from the width alone: at 4:3 a picture 320 wide needs 240 rows, so one
    // with 200 rows has to repeat some to fill the other 40.
    int height = display_height(shot.width);
    std::vector<uint8_t> rows(size_t(shot.width) * size_t(height));
    for (int y = 0; y < height; y++) {
        // Each output row copies one whole source row, so the result holds palette indices from
        // the shot and no blended values.
        int from = display_source_row(y, shot.height, height);
        std::copy_n(shot.pixels.begin() + from * shot.width, shot.width, rows.begin() + y * shot.width);
    }
    return rows;
}

// Entry j of kept and of delays both describe GIF frame j, so the two lists need the same length.
// The numbers in kept must lie in 3 to 12, the presentations the test takes screenshots of.
struct RecordCase {
    const char* name;
    const char* menu_key;
    std::vector<std::string> options;
    bool native;
    std::vector<int> kept;       // presentations the GIF's frames show
    std::vector<int> delays;
};

// A case as gtest prints it in a failure: its name.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class Record : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Record, FramesAreTheScreenshotsOfTheSamePresentations) {
    const RecordCase& c = GetParam();
    ScratchDir dir(std::string("record_") + c.name);
    dir.add_default_envmap();
    std::vector<std::string> args = c.options;
    // Escape comes at presentation 14, after the range's last one, so the recording is complete
    // and the error stream is expected to stay empty.
    args.insert(args.end(), {"--keys", "1:+right,14:+esc", "--record", "3-12:r.gif"});
    for (int k = 3; k <= 12; k++) args.insert(args.end(), {"--shot", std::to_string(k) + ":s" + std::to_string(k) + ".png"});
    args.insert(args.end(), {"--", data_path("knot.plg")});
    RunResult run = run_headless(args, std::string(c.menu_key) + " ", dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");

    DecodedGif gif = gif_decode(dir.file("r.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_TRUE(gif.loops);
    // Stops here on a wrong count, because the loop below indexes gif.frames by the positions in
    // kept.
    ASSERT_EQ(gif.frames.size(), c.kept.size());
    for (size_t j = 0; j < c.kept.size(); j++) {
        SCOPED_TRACE(c.kept[j]);
        IndexedImage shot;
        std::string error;
        ASSERT_TRUE(png_read_indexed(dir.file("s" + std::to_string(c.kept[j]) + ".png"), shot, &error)) << error;
        std::vector<uint8_t> expected = as_recorded(shot, c.native);
        EXPECT_EQ(gif.width, shot.width);
        // The height is checked through the area: once the widths agree, equal products mean equal
        // heights.
        EXPECT_EQ(size_t(gif.width) * size_t(gif.height), expected.size());
        EXPECT_TRUE(gif.frames[j].pixels == expected);
        EXPECT_EQ(gif.frames[j].rgb, shot.rgb);
        EXPECT_EQ(gif.frames[j].delay_cs, c.delays[j]);
    }
}

// The 60 Hz delays come from rounding the running time, not each frame. Two presentations last
// 3.33 hundredths, so the frames end at 3.33, 6.67, 10, 13.33 and 16.67, rounded 3, 7, 10, 13 and
// 17, and the differences are 3, 4, 3, 3, 4. At 50 and 25 Hz a presentation lasts exactly 2 or 4
// hundredths, so all ten are kept.
INSTANTIATE_TEST_SUITE_P(
    Recording, Record,
    ::testing::Values(
        // 60 presentations a second: every second one, 3, 4, 3... hundredths.
        RecordCase{"svga_60hz", "3", {}, false, {3, 5, 7, 9, 11}, {3, 4, 3, 3, 4}},
        RecordCase{"svga_50hz", "2", {"--record-rate", "50"}, false, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                   {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
        RecordCase{"vga_shown_4_3", "1", {"--record-rate", "25"}, false, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                   {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
        RecordCase{"vga_native", "1", {"--record-rate", "25", "--record-native"}, true,
                   {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}}),
    CaseName());

// Escape at presentation 5 cuts the first range down to 3, 4 and 5, hence three frames at 50 Hz.
// The second range never begins, so its file must not exist. Neither counts as a failure: the
// status stays 0 and the error stream carries the news.
TEST(Record, ARunThatEndsEarlyKeepsWhatItRecordedAndSaysSo) {
    ScratchDir dir("record_early");
    dir.add_default_envmap();
    RunResult run = run_headless({"--keys", "1:+right,5:+esc", "--record-rate", "50", "--record", "3-99:late.gif",
                                  "--record", "50-60:never.gif", "--", data_path("cube.plg")},
                                 "3 ", dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("late.gif: the run ended after presentation 5 of 3-99"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("never.gif not written"), std::string::npos) << run.err;
    DecodedGif gif = gif_decode(dir.file("late.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.gif")));
}

// The range 1-2 is over before escape at 3, so the message is about the target and not about an
// early end. Nothing reads the pipe, so a program that simply opened it for writing would block.
TEST(Record, ReplacesOnlyARegularFile) {
    ScratchDir dir("record_pipe");
    dir.add_default_envmap();
    std::string pipe = dir.file("pipe.gif");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    RunResult run = run_headless({"--keys", "3:+esc", "--record", "1-2:" + pipe, "--", data_path("cube.plg")}, "3 ",
                                 dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find(pipe + ": not a regular file"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "a rename would have replaced the pipe";
    EXPECT_FALSE(part_file_left(pipe));
}

// The bad values cover a start below 1, a reversed range, a missing end, a missing file name, a
// start that is no number and a missing start. Mistakes on the command line give status 2.
TEST(Record, RefusesRangesItCannotRecord) {
    for (const char* bad : {"0-5:x.gif", "5-3:x.gif", "5:x.gif", "3-4:", "a-4:x.gif", "-4:x.gif"}) {
        RunResult run = run_headless({"--record", bad, "--", "cube"}, "", "");
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.err.find("--record takes FROM-TO:FILE"), std::string::npos) << bad << run.err;
    }
    // The ranges don't overlap, yet the shared name is refused, since both recordings would end up
    // in one file.
    RunResult twice = run_headless({"--record", "1-5:x.gif", "--record", "6-9:x.gif", "--", "cube"}, "", "");
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("--record names x.gif twice"), std::string::npos) << twice.err;
}

// The palette an env.map gives the screen, as the pictures show it (8-bit).
std::vector<uint8_t> envmap_rgb(const std::string& path) {
    // Converts in place, component by component, so the result can be compared directly with a
    // decoded frame's rgb.
    std::vector<uint8_t> palette = envmap_palette(path);
    for (uint8_t& v : palette) v = dac_to_8bit(v);
    return palette;
}

// Steps of 10 degrees give 360 / 10 = 36 frames, at 0 to 350 degrees. A frame at 360 would repeat
// the first, so it is left out and the loop runs on evenly.
TEST(Turntable, OneTurnOfTheCubeEndsWhereItBegan) {
    ScratchDir dir("turntable_cube");   // no env.map here: the build's default map is used
    RunResult run = run_program(TURNTABLE, {data_path("cube.plg"), "turn.gif", "--step", "10"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    DecodedGif gif = gif_decode(dir.file("turn.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 36u);
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    for (const DecodedFrame& frame : gif.frames) EXPECT_EQ(frame.delay_cs, 2);
    EXPECT_EQ(gif.frames[0].rgb, envmap_rgb(default_envmap_path()));

    // The program itself, framed and turned the same way: its 2nd presentation is the 2nd
    // frame, and the 37th, one step past the last frame, is the first again.
    dir.add_default_envmap();
    // Presentation 1 stands at 0 degrees, so number 37 has turned 36 x 10 = 360. Escape waits
    // until 40 so that both screenshots are taken first. The final 10 matches the turntable's
    // step.
    run = run_headless({"--fit", "--keys", "1:+right,40:+esc", "--shot", "2:second.png", "--shot", "37:again.png", "--",
                        data_path("cube.plg"), "10"},
                       "3 ", dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    IndexedImage second, again;
    std::string error;
    ASSERT_TRUE(png_read_indexed(dir.file("second.png"), second, &error)) << error;
    ASSERT_TRUE(png_read_indexed(dir.file("again.png"), again, &error)) << error;
    EXPECT_TRUE(gif.frames[1].pixels == second.pixels);
    EXPECT_TRUE(gif.frames[0].pixels == again.pixels);
    // Without this check, a model that never turned would satisfy both comparisons above.
    EXPECT_FALSE(gif.frames[0].pixels == second.pixels);
}

TEST(Turntable, UsesTheCurrentFoldersMapAndTheSizeAsked) {
    ScratchDir dir("turntable_map");
    // A map of its own: two colours from a small picture.
    std::vector<uint8_t> pixels(64 * 64), rgb(768, 0);
    // i / 64 is the row, so the upper 32 rows take colour 1 and the lower 32 colour 2.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t((i / 64) < 32 ? 1 : 2);
    // Colour n starts at byte 3n: byte 3 is the red of colour 1 and byte 7 the green of colour 2.
    rgb[3] = 250;
    rgb[7] = 200;
    std::string error;
    ASSERT_TRUE(png_write_indexed(dir.file("two.png"), 64, 64, pixels.data(), rgb.data(), &error)) << error;
    RunResult run = run_program(GLINTORB_MKENV, {"two.png", "env.map"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // A step of 30 gives 360 / 30 = 12 frames, and a width of 200 gives 200 x 3 / 4 = 150 rows.
    run = run_program(TURNTABLE, {data_path("torus.plg"), "small.gif", "--step", "30", "--size", "200", "--mode", "1"},
                      "", dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    DecodedGif gif = gif_decode(dir.file("small.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 12u);
    EXPECT_EQ(gif.width, 200);
    EXPECT_EQ(gif.height, 150);
    // The count above is only an EXPECT, so this must stop the test before frames[0] is read from
    // an empty list.
    ASSERT_FALSE(gif.frames.empty());
    EXPECT_EQ(gif.frames[0].rgb, envmap_rgb(dir.file("env.map")));
}

// --map: a look or a picture, in a folder without env.map; the GIF's palette is the map's.
TEST(Turntable, DrawsWithTheMapChosen) {
    ScratchDir dir("turntable_chosen_map");
    const std::string fixture = std::string(GLINTORB_SOURCE_DIR) + "/tests/fixtures/envmap/quadrants.jpg";
    // Converts the picture beforehand, so the case that passes the picture itself to --map has a
    // map file to compare palettes with.
    ASSERT_EQ(run_program(GLINTORB_MKENV, {fixture, "quadrants.map"}, "", dir.path()).status, 0);
    // Each pair holds the value given to --map and the map file whose palette the GIF must carry.
    const std::pair<std::string, std::string> cases[] = {
        {"gold", std::string(GLINTORB_SHARE_DIR) + "/maps/gold.map"},
        {fixture, dir.file("quadrants.map")},
    };
    for (const auto& [value, map] : cases) {
        SCOPED_TRACE(value);
        RunResult run = run_program(TURNTABLE, {"--map", value, data_path("torus.plg"), "turn.gif", "--step", "90"}, "",
                                    dir.path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        DecodedGif gif = gif_decode(dir.file("turn.gif"));
        ASSERT_TRUE(gif.ok) << gif.error;
        ASSERT_EQ(gif.frames.size(), 4u);
        EXPECT_EQ(gif.frames[0].rgb, envmap_rgb(map));
    }
}

// Status 1 goes with files that can't be loaded or written, status 2 with arguments that are wrong
// in themselves, such as a step of 7, which leaves 3 over from 360.
TEST(Turntable, RefusesBadInputWithoutLeavingAFile) {
    ScratchDir dir("turntable_bad");
    // The header announces 8 vertices and 6 polygons, but the text stops after two numbers.
    std::string broken = dir.write("broken.plg", "cube 8 6\n1 2\n");
    std::string pipe = dir.file("pipe.gif");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{broken, "out.gif"}, 1, "Trouble loading the Plg File"},
        {{dir.file("missing.plg"), "out.gif"}, 1, "no such file"},
        {{data_path("cube.plg"), "out.gif", "--step", "7"}, 2, "a divisor of 360"},
        {{data_path("cube.plg"), "out.gif", "--mode", "6"}, 2, "--mode takes 1 to 5"},
        {{data_path("cube.plg")}, 2, "give a model and the GIF"},
        {{data_path("cube.plg"), dir.file("no-such-folder/out.gif")}, 1, "cannot write"},
        {{data_path("cube.plg"), pipe}, 1, "not a regular file"},
    };
    for (const Case& c : cases) {
        RunResult run = run_program(TURNTABLE, c.args, "", dir.path());
        EXPECT_EQ(run.status, c.status) << c.args[0] << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Checked after every case, so a file left by one refusal is noticed at once.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.gif")));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "a rename would have replaced the pipe";
}

}  // namespace
