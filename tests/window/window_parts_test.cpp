// The window front end's parts that need no display: the key table, the picture's shape and
// title, F12's file names, the refresh clock, and where a run from the desktop starts.
#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <set>

#include "frontends/common/program_args.h"
#include "frontends/window/launch.h"
#include "frontends/window/refresh.h"
#include "frontends/window/scancodes.h"
#include "frontends/window/shape.h"
#include "support/support.h"

namespace {

// The key, shape and launch tests feed fixed inputs to plain functions, mostly from tables of
// cases, and put the input in the failure message so that a failing row can be told from the
// others. The clock test passes time in as a value and so does not depend on how fast it runs.
// Only the handoff tests start a thread: it plays the program and posts work, while the test body
// plays the window thread and answers. ScratchDir gives the file name and launch tests real
// folders to look in.
TEST(WindowKeys, ProgramKeysSendTheirSetOneBytes) {
    struct Case {
        SDL_Scancode scancode;
        std::vector<uint8_t> press, release;
    };
    // A release is the press code with bit 7 set, so 48h becomes C8h; an E0h prefix comes first
    // and is the same both ways. Empty lists mean that the key sends nothing.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
        {SDL_SCANCODE_W, {0x11}, {0x91}},
        {SDL_SCANCODE_V, {0x2F}, {0xAF}},
        {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
        {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {SDL_SCANCODE_DOWN, {0xE0, 0x50}, {0xE0, 0xD0}},
        // The keypad's arrows are the same codes without the prefix.
        {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
        {SDL_SCANCODE_KP_4, {0x4B}, {0xCB}},
        {SDL_SCANCODE_A, {0x1E}, {0x9E}},
        {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
        {SDL_SCANCODE_1, {0x02}, {0x82}},
        {SDL_SCANCODE_0, {0x0B}, {0x8B}},
        {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
        {SDL_SCANCODE_F11, {0x57}, {0xD7}},
        {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {SDL_SCANCODE_UNKNOWN, {}, {}},
        {SDL_SCANCODE_PRINTSCREEN, {}, {}},
    };
    for (const Case& c : cases) {
        // Two bytes are enough for the longest sequence, prefix and code. The returned count says
        // how many of them are valid, 0 for a key without a code.
        uint8_t bytes[2];
        Set1Key key = set1_key(c.scancode);
        int n = set1_bytes(key, true, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.press) << SDL_GetScancodeName(c.scancode);
        n = set1_bytes(key, false, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.release) << SDL_GetScancodeName(c.scancode);
    }
}

// Every letter and digit has a key, and no two keys of the table collide, apart from the one
// pair that shares a place on the keyboard.
TEST(WindowKeys, LettersAndDigitsAreDistinctKeys) {
    std::set<std::pair<int, bool>> seen;
    // SDL numbers A to Z, then 1 to 9, then 0 without a gap, so the range has to end at 0 to take
    // in all 36 keys.
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_0; s++) {
        Set1Key key = set1_key(SDL_Scancode(s));
        ASSERT_NE(key.code, 0) << SDL_GetScancodeName(SDL_Scancode(s));
        EXPECT_FALSE(key.extended);
        // Bit 7 marks a release, so a code of 80h or more could not be told from one.
        EXPECT_LT(key.code, 0x80);
        EXPECT_TRUE(seen.insert({key.code, key.extended}).second) << SDL_GetScancodeName(SDL_Scancode(s));
    }
}

TEST(WindowShape, PictureIsFourByThreeLetterboxedInTheWindow) {
    struct Case {
        int width, height;
        PixelRect expected;
    };
    // The rectangle is x, y, width, height. At 1000 x 480 the height is the limit: 480 * 4 / 3 =
    // 640, and the 360 columns left over give 180 on each side. At 641 the single spare column
    // halves to 0, so the picture stays at the left edge.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {960, 720, {0, 0, 960, 720}},
        {1000, 480, {180, 0, 640, 480}},   // too wide: bars left and right
        {640, 600, {0, 60, 640, 480}},     // too tall: bars above and below
        {641, 480, {0, 0, 640, 480}},      // odd pixel left over
        {0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shape_letterbox(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
    // The height follows from the mode's width alone, three quarters of it, whatever number of
    // lines the mode has.
    EXPECT_EQ(display_height(320), 240);
    EXPECT_EQ(display_height(640), 480);
    EXPECT_EQ(display_height(1024), 768);
}

TEST(WindowShape, TheWindowIsTheLargestWholeMultipleOf320By240ThatFits) {
    struct Case {
        int usable_width, usable_height, width, height;
    };
    const Case cases[] = {
        {1280, 1024, 960, 720},    // room 1024 x 819: three times
        {2560, 1440, 1280, 960},   // room 2048 x 1152: four times
        {1920, 1080, 960, 720},    // room 1536 x 864
        {1024, 768, 640, 480},     // room 819 x 614
        {320, 240, 256, 192},      // room 256 x 192: scaled down to fit
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        shape_initial_window(c.usable_width, c.usable_height, width, height);
        EXPECT_EQ(width, c.width) << c.usable_width << "x" << c.usable_height;
        EXPECT_EQ(height, c.height) << c.usable_width << "x" << c.usable_height;
    }
}

TEST(WindowShape, TitleNamesTheModelAsOpenedAndTheMode) {
    EXPECT_EQ(shape_window_title("knot.plg", 640, 480), "glintorb - knot.plg - 640x480");
    EXPECT_EQ(shape_window_title("knot", 320, 200), "glintorb - knot.plg - 320x200");
    // The dots of the leading .. count as dots in the name, so no .plg is added here, unlike for a
    // plain knot.
    EXPECT_EQ(shape_window_title("../models/knot", 800, 600), "glintorb - ../models/knot - 800x600");
    // Without a model its part of the title goes together with its separator.
    EXPECT_EQ(shape_window_title(nullptr, 1024, 768), "glintorb - 1024x768");
    EXPECT_EQ(shape_finished_title("knot"), "glintorb - knot.plg - finished: press a key or close the window");
    EXPECT_EQ(shape_window_title("knot", 640, 480, "glintorb-0002.gif"),
              "glintorb - knot.plg - 640x480 - recording glintorb-0002.gif");
}

TEST(WindowShape, ScreenshotTakesTheFirstFreeNumber) {
    ScratchDir dir("shots");
    EXPECT_EQ(shape_numbered_name(dir.path(), "png"), "glintorb-0001.png");
    dir.write("glintorb-0001.png", "x");
    dir.write("glintorb-0003.png", "x");
    // The first gap is taken, not the highest number plus one: with 1 and 3 present the answer is
    // 2, and once that exists, 4.
    EXPECT_EQ(shape_numbered_name(dir.path(), "png"), "glintorb-0002.png");
    dir.write("glintorb-0002.png", "x");
    EXPECT_EQ(shape_numbered_name(dir.path(), "png"), "glintorb-0004.png");
    EXPECT_EQ(shape_numbered_name(dir.path(), "gif"), "glintorb-0001.gif") << "recordings count on their own";
}

TEST(WindowRefresh, ClockKeepsInStepAndDropsMissedRefreshes) {
    using namespace std::chrono;
    // A zero start makes the times below plain offsets from it; the test neither sleeps nor reads
    // the real clock.
    RefreshClock::Clock::time_point start{};
    RefreshClock clock(start);
    clock.set_rate(0);   // unknown: 60 Hz
    EXPECT_EQ(clock.period(), nanoseconds(16666666));
    clock.set_rate(75);
    EXPECT_EQ(clock.period(), nanoseconds(13333333));
    // Handled a little late: the next refresh stays on the grid.
    clock.advance(start + milliseconds(2));
    EXPECT_EQ(clock.next(), start + nanoseconds(13333333));
    EXPECT_EQ(clock.count(), 1u);
    // Busy for far longer than a period: one period from now, no burst of refreshes.
    clock.advance(start + milliseconds(100));
    EXPECT_EQ(clock.next(), start + milliseconds(100) + nanoseconds(13333333));
    EXPECT_EQ(clock.count(), 8u) << "the dropped refreshes still count: 100 ms is 7.5 periods";
    EXPECT_EQ(clock.rate_hz(), 75);
}

// ---- Model arguments from a desktop ----

TEST(WindowLaunch, FileUrisArePercentDecodedAndOthersRefused) {
    struct Case {
        const char* argument;
        const char* path;     // null: refused
        const char* reason;
    };
    // A colon alone does not make a URI, so models/a:b.plg passes unchanged. The scheme is matched
    // in either case, the query and fragment are cut off, and escapes become raw bytes: %c3%a9
    // turns into the two bytes C3h A9h. An escaped NUL is refused, as it would end the path early
    // for C functions.
    const Case cases[] = {
        {"knot", "knot", nullptr},
        {"models/a:b.plg", "models/a:b.plg", nullptr},
        {"file:///home/me/My%20Models/knot%2Eplg", "/home/me/My Models/knot.plg", nullptr},
        {"FILE://localhost/tmp/x.plg", "/tmp/x.plg", nullptr},
        {"file:///tmp/a%c3%a9.plg?x#y", "/tmp/a\xc3\xa9.plg", nullptr},
        {"http://example.org/knot.plg", nullptr, "only file: URIs"},
        {"smb://server/share/knot.plg", nullptr, "only file: URIs"},
        {"file://server/knot.plg", nullptr, "another computer"},
        {"file:///tmp/bad%2", nullptr, "two hexadecimal digits"},
        {"file:///tmp/bad%zz", nullptr, "two hexadecimal digits"},
        {"file:///tmp/nul%00.plg", nullptr, "NUL"},
    };
    for (const Case& c : cases) {
        std::string path, error;
        bool ok = launch_model_path(c.argument, path, &error);
        EXPECT_EQ(ok, c.path != nullptr) << c.argument << ": " << error;
        if (c.path) {
            EXPECT_EQ(path, c.path) << c.argument;
        }
        // The reason is just a part of the message, so the words around it are free to change.
        if (c.reason) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.argument << ": " << error;
        }
    }
}

TEST(WindowLaunch, AModelNamedFromAnotherFolderStaysTheSameFile) {
    // The dot in the folder must not pass for an extension of the model, so .plg is decided on the
    // name before the folder is put in front.
    EXPECT_EQ(launch_absolute_model("knot", "/home/me.d"), "/home/me.d/knot.plg");
    EXPECT_EQ(launch_absolute_model("knot.txt", "/home/me"), "/home/me/knot.txt");
    EXPECT_EQ(launch_absolute_model("../m/knot", "/home/me"), "/home/me/../m/knot");
    EXPECT_EQ(launch_absolute_model("/abs/knot", "/home/me"), "/abs/knot.plg");
}

// What a run is given: with a console exactly the arguments (a URI made a path); without
// one, and without a model, the bundled model of the share folder. Which folder it runs in
// is the start's choice (tests/frontends/map_folder_test.cpp).
TEST(WindowLaunch, WithoutAConsoleOrAModelTheBundledOneIsGiven) {
    ScratchDir dir("plan");
    const std::string share = dir.file("share"), models = dir.file("models");
    std::filesystem::create_directories(share);
    dir.write("share/env.map", "x");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool console;
        std::vector<std::string> program_arguments;
        std::string title;
    };
    const Case cases[] = {
        {"a console changes nothing", {"knot"}, true, {"knot"}, "knot"},
        {"nor without arguments", {}, true, {}, ""},
        {"the bundled model", {}, false, {share + "/knot.plg"}, "knot.plg"},
        {"a model given", {"cube", "4"}, false, {"cube", "4"}, "cube"},
        {"a URI", {"file://" + models + "/my%20torus.plg"}, false, {models + "/my torus.plg"}, "my torus.plg"},
    };
    for (const Case& c : cases) {
        LaunchPlan plan = launch_plan(c.arguments, c.console, share);
        EXPECT_EQ(plan.error, "") << c.what;
        EXPECT_EQ(plan.arguments, c.program_arguments) << c.what;
        EXPECT_EQ(plan.title_model, c.title) << c.what;
    }
    EXPECT_EQ(launch_plan({}, false, "").arguments.size(), 0u) << "no share folder: no bundled model";
    EXPECT_EQ(launch_plan({}, false, models).arguments.size(), 0u) << "a share folder without env.map has none";
    EXPECT_NE(launch_plan({"ftp://x/y.plg"}, true, share).error, "");
}

}  // namespace
