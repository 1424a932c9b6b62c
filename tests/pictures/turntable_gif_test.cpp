// glintorb-turntable's framed turns: the whole model in every frame, at any height.
#include <gtest/gtest.h>

#include "pictures/shapes.h"
#include "recording/gif_decode.h"
#include "support/support.h"

namespace {

const std::string TURNTABLE = std::string(GLINTORB_BINARY_DIR) + "/bin/glintorb-turntable";

DecodedGif turn(const ScratchDir& dir, const std::string& model, const std::vector<std::string>& options) {
    std::vector<std::string> args = {model, "turn.gif"};
    args.insert(args.end(), options.begin(), options.end());
    RunResult run = run_program(TURNTABLE, args, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return gif_decode(dir.file("turn.gif"));
}

// Every frame of the cube's turn shows it whole, from its corners' height and from the side,
// and so does a cube too large for the program's camera distances, which gets a scale.
TEST(TurntableFraming, EveryFrameShowsTheWholeModel) {
    ScratchDir dir("turntable_framing");
    std::string big = dir.write("big.plg", box_plg(8000, 8000, 8000));
    struct Case {
        std::string model;
        const char* tilt;
    };
    for (const Case& c : {Case{data_path("cube.plg"), "30"}, Case{data_path("cube.plg"), "0"},
                          Case{data_path("cube.plg"), "-60"}, Case{data_path("cube.plg"), "90"}, Case{big, "0"}}) {
        SCOPED_TRACE(c.model + " at " + c.tilt);
        DecodedGif gif = turn(dir, c.model, {"--step", "10", "--tilt", c.tilt});
        ASSERT_TRUE(gif.ok) << gif.error;
        ASSERT_EQ(gif.frames.size(), 36u);
        for (size_t k = 0; k < gif.frames.size(); k++) {
            const std::vector<uint8_t>& p = gif.frames[k].pixels;
            size_t lit = 0;
            bool at_edge = false;
            for (int y = 0; y < gif.height; y++) {
                for (int x = 0; x < gif.width; x++) {
                    if (p[size_t(y) * gif.width + x] == 0) continue;
                    lit++;
                    at_edge = at_edge || x == 0 || y == 0 || x == gif.width - 1 || y == gif.height - 1;
                }
            }
            EXPECT_GE(lit * 10, p.size()) << "frame " << k;
            EXPECT_FALSE(at_edge) << "frame " << k;
        }
    }
}

// The framing does not depend on the step: frame k of a 10-degree turn is frame 2k of a
// 5-degree one, so the turns of one model agree wherever they meet.
TEST(TurntableFraming, TheStepChangesOnlyHowManyFrames) {
    ScratchDir dir("turntable_steps");
    DecodedGif ten = turn(dir, data_path("knot.plg"), {"--step", "10", "--tilt", "10"});
    DecodedGif five = turn(dir, data_path("knot.plg"), {"--step", "5", "--tilt", "10"});
    ASSERT_TRUE(ten.ok && five.ok);
    ASSERT_EQ(ten.frames.size(), 36u);
    ASSERT_EQ(five.frames.size(), 72u);
    for (size_t k = 0; k < ten.frames.size(); k++) EXPECT_TRUE(ten.frames[k].pixels == five.frames[2 * k].pixels) << k;
}

TEST(TurntableFraming, RefusesATiltOutsideTheHalfTurn) {
    ScratchDir dir("turntable_tilt");
    for (const char* tilt : {"91", "-91", "x", ""}) {
        RunResult run = run_program(TURNTABLE, {data_path("cube.plg"), "turn.gif", "--tilt", tilt}, "", dir.path());
        EXPECT_EQ(run.status, 2) << tilt;
        EXPECT_NE(run.err.find("--tilt takes -90 to 90"), std::string::npos) << run.err;
    }
}

}  // namespace
