// The main loop end to end through glintorb-headless: held keys and the camera, the W wait
// and toggle, Escape, the speed report and the keyboard handler's installation failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/common/png_image.h"
#include "support/support.h"

namespace {

// Triangle 0-1-2 a hundred times: the speed report counts every triangle of the scene.
std::string hundred_triangles() {
    std::string plg = "hundred 3 100\n0 0 0\n40 0 0\n0 40 0\n";
    for (int i = 0; i < 100; i++) plg += "1 3 0 1 2\n";
    return plg;
}

// Largest coordinate 17: the first distance is 3 * 17 / 2 = 25.
const char* const SMALL_TRIANGLE = "small 3 1\n0 0 0\n17 0 0\n0 17 0\n1 3 0 1 2\n";

// Vertices 100 from the centre, eye 150 away: it fills much of the 320 x 200 frame when
// solid and leaves most of it black as a wireframe, from any direction.
const char* const OCTAHEDRON =
    "octahedron 6 8\n100 0 0\n-100 0 0\n0 100 0\n0 -100 0\n0 0 100\n0 0 -100\n"
    "1 3 0 2 4\n1 3 2 1 4\n1 3 1 3 4\n1 3 3 0 4\n1 3 2 0 5\n1 3 1 2 5\n1 3 3 1 5\n1 3 0 3 5\n";

class Loop : public ::testing::Test {
protected:
    ScratchDir dir{"loop"};
    void SetUp() override {
        dir.add_default_envmap();
        dir.write("hundred.plg", hundred_triangles());
        dir.write("small.plg", SMALL_TRIANGLE);
        dir.write("octahedron.plg", OCTAHEDRON);
    }
    // Mode 1, any key after the instructions, then the run.
    RunResult run(std::vector<std::string> machine, const std::vector<std::string>& program) {
        machine.push_back("--");
        machine.insert(machine.end(), program.begin(), program.end());
        return run_headless(machine, "1 ", dir.path(), 30);
    }
};

// The line of the report that starts with `prefix`, without its line feed.
std::string report_line(const std::string& out, const std::string& prefix) {
    size_t at = out.rfind("\n" + prefix);
    if (at == std::string::npos) return "";
    size_t end = out.find('\n', at + 1);
    return out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// ---- Held keys move the camera -------------------------------------------------------------

struct CameraCase {
    const char* name;
    std::vector<std::string> program;
    std::string keys;
    std::string distance_line;
};

void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

class LoopCamera : public Loop, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(LoopCamera, HeldKeysMoveTheCameraOncePerFrame) {
    const CameraCase& c = GetParam();
    RunResult r = run({"--keys", c.keys, "--ticks-per-frame", "1"}, c.program);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(report_line(r.out, "Distance:"), c.distance_line);
}

// "0:+KEY,N:+esc" holds KEY for exactly N passes.
INSTANTIATE_TEST_SUITE_P(
    Keys, LoopCamera,
    ::testing::Values(
        CameraCase{"nothing_held", {"small", "2", "2", "11"}, "3:+esc",
                   "Distance: 25, theta:0, phi:60"},
        // Space stops once mi is no longer above 2 * dmi; V has no limit of its own.
        CameraCase{"space_stops_at_its_limit", {"small", "2", "2", "11"}, "0:+space,5:+esc",
                   "Distance: 14, theta:0, phi:60"},
        CameraCase{"v_after_space", {"small", "2", "2", "11"},
                   "0:+space,2:-space,2:+v,4:+esc", "Distance: 36, theta:0, phi:60"},
        CameraCase{"space_and_v_together_cancel", {"small", "2", "2", "11"},
                   "0:+space,0:+v,3:+esc", "Distance: 25, theta:0, phi:60"},
        // The distance is held within -8192..8192, whatever the step.
        CameraCase{"v_stops_at_the_eye_limit", {"small", "2", "2", "5000"}, "0:+v,3:+esc",
                   "Distance: 8192, theta:0, phi:60"},
        CameraCase{"v_with_the_largest_step", {"small", "2", "2", "2147483647"}, "0:+v,2:+esc",
                   "Distance: 8192, theta:0, phi:60"},
        CameraCase{"negative_step_v_moves_in", {"small", "2", "2", "-5000"}, "0:+v,2:+esc",
                   "Distance: -8192, theta:0, phi:60"},
        CameraCase{"negative_step_space_moves_out", {"small", "2", "2", "-5000"},
                   "0:+space,3:+esc", "Distance: 8192, theta:0, phi:60"},
        // The angle wrap: one correction per pass; -360 and 360 themselves stay.
        CameraCase{"right_to_exactly_360", {"small", "4"}, "0:+right,90:+esc",
                   "Distance: 25, theta:360, phi:60"},
        CameraCase{"right_past_360", {"small", "4"}, "0:+right,91:+esc",
                   "Distance: 25, theta:4, phi:60"},
        CameraCase{"right_358_to_2", {"small", "2"}, "0:+right,181:+esc",
                   "Distance: 25, theta:2, phi:60"},
        CameraCase{"left_minus_358_to_minus_2", {"small", "2"}, "0:+left,181:+esc",
                   "Distance: 25, theta:-2, phi:60"},
        CameraCase{"left_and_right_cancel", {"small", "7"}, "0:+left,0:+right,5:+esc",
                   "Distance: 25, theta:0, phi:60"},
        CameraCase{"down_past_360", {"small", "2", "4"}, "0:+down,76:+esc",
                   "Distance: 25, theta:0, phi:4"},
        CameraCase{"up_to_exactly_minus_360", {"small", "2", "5"}, "0:+up,84:+esc",
                   "Distance: 25, theta:0, phi:-360"},
        // Steps of 360 act as they stand; larger ones by their remainder of a whole turn.
        CameraCase{"step_360_stays_at_360", {"small", "360"}, "0:+right,3:+esc",
                   "Distance: 25, theta:360, phi:60"},
        CameraCase{"step_1000_acts_as_280", {"small", "1000"}, "0:+right,2:+esc",
                   "Distance: 25, theta:200, phi:60"},
        CameraCase{"step_minus_1000_acts_as_minus_280", {"small", "-1000", "1000"},
                   "0:+right,0:+up,1:+esc", "Distance: 25, theta:-280, phi:-220"},
        // 2147483647 acts as its remainder, 127.
        CameraCase{"largest_step", {"small", "2147483647"}, "0:+left,1:+esc",
                   "Distance: 25, theta:-127, phi:60"},
        // The cursor-block arrows: 0xE0 before the code changes nothing else.
        CameraCase{"cursor_block_left", {"small", "2"}, "0:+0xe0,0:+left,2:+0xe0,2:-left,4:+esc",
                   "Distance: 25, theta:-4, phi:60"}),
    CaseName());

// ---- W: the wait and the toggle ------------------------------------------------------------

// What a screenshot shows: none (no such presentation), the solid view or the wireframe.
enum class View { none, solid, wire, other };

const char* view_name(View v) {
    switch (v) {
        case View::none: return "none";
        case View::solid: return "solid";
        case View::wire: return "wire";
        case View::other: return "other";
    }
    return "?";
}

View view_of(const std::string& path) {
    IndexedImage image;
    if (!png_read_indexed(path, image, nullptr)) return View::none;
    size_t lit = 0;
    for (uint8_t p : image.pixels) lit += p != 0;
    double share = double(lit) / double(image.pixels.size());
    if (share > 0.2) return View::solid;
    if (share > 0.001 && share < 0.1) return View::wire;
    return View::other;
}

struct WaitCase {
    const char* name;
    std::string keys;
    std::vector<View> frames;   // what presentations 1, 2, ... show; then nothing more
    int status = 0;             // 1: the script left W held with nothing to release it
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class LoopWait : public Loop, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(LoopWait, WFreezesThePictureUntilReleasedAndTogglesOnce) {
    const WaitCase& c = GetParam();
    std::vector<std::string> machine = {"--keys", c.keys, "--ticks-per-frame", "1"};
    const size_t shots = c.frames.size() + 1;
    for (size_t k = 1; k <= shots; k++) {
        machine.push_back("--shot");
        machine.push_back(std::to_string(k) + ":" + dir.file("frame" + std::to_string(k) + ".png"));
    }
    RunResult r = run(machine, {"octahedron", "20"});
    ASSERT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status != 0) {
        EXPECT_NE(r.err.find("nothing left to release it"), std::string::npos) << r.err;
    }
    for (size_t k = 1; k <= shots; k++) {
        View expected = k <= c.frames.size() ? c.frames[k - 1] : View::none;
        EXPECT_STREQ(view_name(view_of(dir.file("frame" + std::to_string(k) + ".png"))),
                     view_name(expected))
            << "presentation " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LoopWait,
    ::testing::Values(
        // Held across many frames' worth of time, W toggles exactly once.
        WaitCase{"held_w_toggles_once", "1:+w,1+300ms:-w,3:+esc",
                 {View::solid, View::wire, View::wire}},
        WaitCase{"two_presses_toggle_back", "1:+w,1+100ms:-w,2:+w,2+100ms:-w,3:+esc",
                 {View::solid, View::wire, View::solid}},
        // Escape while W is held: the pass in progress still draws and presents its frame,
        // and nothing is presented meanwhile (else frames 3 and on would exist).
        WaitCase{"escape_while_w_held", "1:+w,1+100ms:+esc,1+300ms:-w",
                 {View::solid, View::wire}},
        // Escape pressed and released again while W is held leaves no trace.
        WaitCase{"escape_released_before_w", "1:+w,1+100ms:+esc,1+200ms:-esc,1+300ms:-w,3:+esc",
                 {View::solid, View::wire, View::wire}},
        // Numbered events while W is held: the count stands still, so the next numbers' events
        // go out once the program waits, up to the release; later numbers keep their meaning.
        WaitCase{"w_released_at_a_later_number", "1:+w,3:-w,5:+esc",
                 {View::solid, View::wire, View::wire, View::wire, View::wire}},
        WaitCase{"w_held_from_the_start", "0:+w,2:-w,3:+esc", {View::wire, View::wire, View::wire}},
        WaitCase{"escape_numbered_while_w_held", "1:+w,2:+esc,3:-w", {View::solid, View::wire}},
        // Nothing left to release W: the run ends as Escape ends it, and fails.
        WaitCase{"w_never_released", "1:+w,2:+right", {View::solid, View::wire}, 1}),
    CaseName());

// ---- The speed report ----------------------------------------------------------------------

// 10 frames of 3 ticks with 100 triangles: 30 ticks, 1.648 s, 606.67 triangles/sec.
class LoopSpeed : public Loop, public ::testing::WithParamInterface<const char*> {};

TEST_P(LoopSpeed, TenFramesOfThreeTicksWithAHundredTriangles) {
    std::vector<std::string> machine = {"--keys", "10:+esc", "--ticks-per-frame", "3"};
    if (*GetParam()) {
        machine.push_back("--start-tick");
        machine.push_back(GetParam());
    }
    RunResult r = run(machine, {"hundred"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(report_line(r.out, "Scene has"), "Scene has 3 points and 100 triangles.");
    EXPECT_EQ(report_line(r.out, "Rendering speed:"),
              "Rendering speed: 606 triangles/sec (6.1 frames/sec).");
}

// Midnight: 15 ticks before the restart, and the last tick of the day; noon for comparison.
INSTANTIATE_TEST_SUITE_P(StartTicks, LoopSpeed,
                         ::testing::Values("", "786520", "1573025", "1573039"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return *info.param ? std::string("from_") + info.param : std::string("from_power_on");
                         });

// ---- The keyboard handler cannot be installed ----------------------------------------------

TEST_F(Loop, WrapperFailureEndsTheRunWithItsCode) {
    for (auto [code, shown] : {std::pair{"0x8015", "8015"}, std::pair{"0x12", "0012"},
                               std::pair{"0xABCD", "abcd"}}) {
        RunResult r = run({"--wrapper-error", code, "--keys", "0:+esc"}, {"small"});
        EXPECT_EQ(r.status, 1) << code;
        const std::string message =
            std::string("cannot allocate protected mode wrapper, error=") + shown + "\n";
        ASSERT_GE(r.out.size(), message.size()) << code;
        EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message) << r.out;
        EXPECT_EQ(r.out.find("Distance:"), std::string::npos) << "the loop never ran";
    }
}

}  // namespace
