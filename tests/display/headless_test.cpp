// The display kit in the whole program, run through glintorb-headless as a user would: each
// mode entered, presented, captured and left; refused constructions reported with status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/common/png_image.h"
#include "platform/video.h"
#include "support/support.h"

namespace {

// The machine options describe the emulated adapter, menu_key picks the display mode, and message
// is the whole expected error output, final newline included, because it is compared for equality.
struct RefusalCase {
    const char* name;
    std::vector<std::string> machine;
    const char* menu_key;
    const char* message;
};

// A case as gtest prints it in a failure: its name.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, PrintsTheKitsMessageAndFails) {
    const RefusalCase& c = GetParam();
    ScratchDir dir(std::string("display_refusal_") + c.name);
    dir.add_default_envmap();
    std::vector<std::string> args = c.machine;
    // The adapter options must stand before the -- separator, and the model's path follows it.
    args.insert(args.end(), {"--", data_path("cube.plg")});
    RunResult run = run_headless(args, c.menu_key, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out.find("glintorb 1.0"), std::string::npos) << "the run ends before the banner";
}

// The message shows which mode each key asks for: 2 is 100h, 3 is 101h, 4 is 103h and 5 is 105h. A
// 48 KB granularity is refused because 64 divided by 48 leaves 16, so no whole number of window
// steps reaches the next 64 KB bank.
INSTANTIATE_TEST_SUITE_P(
    Display, Refusal,
    ::testing::Values(
        RefusalCase{"no_vbe", {"--no-vbe"}, "3", "This card has no hardware VESA support.\n"},
        RefusalCase{"not_listed", {"--vbe-modes", "100,101"}, "5", "Mode 105h is not supported.\n"},
        RefusalCase{"list_none", {"--vbe-modes", "none"}, "2", "Mode 100h is not supported.\n"},
        RefusalCase{"granularity_0", {"--granularity", "0"}, "4",
                    "Mode 103h has a window granularity of 0 KB, which does not divide 64 KB.\n"},
        RefusalCase{"granularity_48", {"--granularity", "48"}, "3",
                    "Mode 101h has a window granularity of 48 KB, which does not divide 64 KB.\n"}),
    CaseName());

struct ShotCase {
    const char* name;
    std::vector<std::string> machine;
    const char* menu_key;
    int width, height;
};

// A case as gtest prints it in a failure: its name.
void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }

class Shot : public ::testing::TestWithParam<ShotCase> {};

// Both captures of a single run are held to the same size and palette, so a change between the
// first and second shot fails as well.
TEST_P(Shot, FirstPresentationIsCapturedInTheModesSizeAndPalette) {
    const ShotCase& c = GetParam();
    ScratchDir dir(std::string("display_shot_") + c.name);
    dir.add_default_envmap();
    std::vector<std::string> args = c.machine;
    args.insert(args.end(), {"--keys", "2:+esc", "--shot", "1:first.png", "--shot", "2:second.png",
                             "--", data_path("cube.plg")});
    RunResult run = run_headless(args, std::string(c.menu_key) + " ", dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // The expected colours come from the environment map placed in the scratch directory: 256
    // colours of three components, 768 bytes.
    std::vector<uint8_t> palette = envmap_palette(dir.file("env.map"));
    ASSERT_EQ(palette.size(), 768u);
    for (const char* name : {"first.png", "second.png"}) {
        IndexedImage image;
        std::string error;
        ASSERT_TRUE(png_read_indexed(dir.file(name), image, &error)) << name << ": " << error;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels.size(), size_t(c.width) * size_t(c.height));
        ASSERT_EQ(image.rgb.size(), 768u);
        for (int i = 0; i < 768; i++) {
            // The map's bytes are on the DAC's scale and the PNG's on an 8-bit one, so they are
            // converted before comparing.
            ASSERT_EQ(image.rgb[i], dac_to_8bit(palette[i])) << name << " palette byte " << i;
        }
    }
}

// Key 1 has to work even on an adapter without VBE, where the refusal cases show key 3 failing.
// The granularity 4 case expects the same picture as plain 101h, since 4 divides 64 and only the
// window positions differ.
INSTANTIATE_TEST_SUITE_P(
    Display, Shot,
    ::testing::Values(ShotCase{"vga", {}, "1", 320, 200},
                      ShotCase{"vga_without_vbe", {"--no-vbe"}, "1", 320, 200},
                      ShotCase{"m100", {}, "2", 640, 400},
                      ShotCase{"m101", {}, "3", 640, 480},
                      ShotCase{"m103", {}, "4", 800, 600},
                      ShotCase{"m105", {}, "5", 1024, 768},
                      ShotCase{"m101_granularity_4", {"--granularity", "4"}, "3", 640, 480}),
    CaseName());

}  // namespace
