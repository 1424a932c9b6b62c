// The mouse as the keys the program reads (the window's and the web page's translator), run
// against a model of the program's loop: the bytes go into eight key flags, and each pass
// applies the held keys to the camera as the loop does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/common/mouse.h"
#include "scene/scene.h"

static_assert(MOUSE_DISTANCE_MAX == PLG_EYE_LIMIT, "the mouse counts the distance as the loop holds it");

namespace {

using Bytes = std::vector<uint8_t>;

// The loop's keys and camera: a pass applies Space, V and the arrows as the program does
// (Space only while the distance exceeds 2 * dmi).
struct LoopModel {
    ProgramSteps steps;
    int th = 0, phi = 60, mi = 0;
    bool flag[128] = {};
    int passes = 0;

    explicit LoopModel(ProgramSteps s) : steps(s), mi(s.start_distance) {}

    void keys(const Bytes& bytes) {
        for (uint8_t byte : bytes) {
            if (byte == 0xE0) continue;
            flag[byte & 0x7F] = (byte & 0x80) == 0;
        }
    }
    void pass() {
        if (flag[0x39] && mi > 2 * steps.dmi) mi = std::min(mi - steps.dmi, PLG_EYE_LIMIT);
        if (flag[0x2F]) mi = std::min(mi + steps.dmi, PLG_EYE_LIMIT);
        if (flag[0x4B]) th -= steps.dth;
        if (flag[0x4D]) th += steps.dth;
        if (flag[0x48]) phi -= steps.dphi;
        if (flag[0x50]) phi += steps.dphi;
        passes++;
    }
    bool any_held() const {
        for (bool f : flag) {
            if (f) return true;
        }
        return false;
    }
};

// The program presents, waits in its retrace (the mouse's keys for the next pass), runs the
// pass; `frames` times.
void run_frames(MouseKeys& mouse, LoopModel& loop, int frames) {
    for (int i = 0; i < frames; i++) {
        Bytes out;
        mouse.frame(out);
        loop.keys(out);
        loop.pass();
    }
}

// Frames until the backlog is worked off, and one more that lets the keys go.
int run_backlog(MouseKeys& mouse, LoopModel& loop) {
    int frames = 0;
    while (mouse.backlog() && frames < 100000) {
        run_frames(mouse, loop, 1);
        frames++;
    }
    run_frames(mouse, loop, 1);
    return frames;
}

const ProgramSteps KNOT{2, 2, 5, 607};

// A drag turns by its distance: 0.5 degrees a pixel, however the motion is cut up and
// however it meets the frames; what a frame cannot make waits for later motion.
TEST(MouseKeys, ADragTurnsByTheDistanceDragged) {
    struct Case {
        int dth, dphi;
        double dx, dy;
        int pieces;        // the motion in this many events
        int frames_between;   // frames run between two events
        int theta, phi;    // expected after the drag
    };
    const Case cases[] = {
        {2, 2, 100, 0, 1, 0, 50, 60},        // a flick
        {2, 2, 100, 0, 100, 3, 50, 60},      // slowly, a pixel at a time
        {2, 2, -60, -40, 20, 1, -30, 40},    // left and up together
        {3, 5, 100, 100, 10, 0, 51, 110},    // 50 degrees: 17 frames of 3, 10 of 5
        {-2, 2, 100, 0, 4, 2, -50, 60},      // reversed steps reverse the keys, as Right does
        {2, 2, 3, 0, 3, 1, 2, 60},           // 1.5 degrees: one frame of 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dth " << c.dth << " drag " << c.dx << "," << c.dy << " in " << c.pieces);
        ProgramSteps steps{c.dth, c.dphi, 5, 607};
        MouseKeys mouse;
        LoopModel loop(steps);
        mouse.loop_started(steps);
        mouse.button(MouseButton::left, true);
        for (int i = 0; i < c.pieces; i++) {
            mouse.motion(c.dx / c.pieces, c.dy / c.pieces);
            run_frames(mouse, loop, c.frames_between);
        }
        run_backlog(mouse, loop);
        EXPECT_EQ(loop.th, c.theta);
        EXPECT_EQ(loop.phi, c.phi);
        EXPECT_FALSE(loop.any_held()) << "the keys go up once the turn is made";
        mouse.button(MouseButton::left, false);
        run_frames(mouse, loop, 10);
        EXPECT_EQ(loop.th, c.theta) << "the model stays once the backlog is done";
    }
}

TEST(MouseKeys, OnlyADragOfTheRunningLoopTurns) {
    MouseKeys mouse;
    LoopModel loop(KNOT);
    mouse.button(MouseButton::left, true);
    mouse.motion(100, 0);
    EXPECT_FALSE(mouse.backlog()) << "before the loop runs, motion is not kept";
    mouse.loop_started(KNOT);
    run_backlog(mouse, loop);
    EXPECT_EQ(loop.th, 0);

    mouse.button(MouseButton::left, false);
    mouse.motion(100, 0);
    EXPECT_FALSE(mouse.backlog()) << "no button, no turn";

    // A flick far beyond two turns turns by two turns at most.
    mouse.button(MouseButton::left, true);
    mouse.motion(100000, 0);
    int frames = run_backlog(mouse, loop);
    EXPECT_EQ(frames, int(MOUSE_TURN_BACKLOG_MAX_DEGREES) / KNOT.dth);
}

// --drag-degrees and --zoom-step: decimals in their ranges, each refusal a usage error's text;
// the settings change the turn per pixel and the zoom per notch.
TEST(MouseKeys, TheOptionsSetTheTurnAndTheZoom) {
    struct Case {
        const char* option;
        const char* value;
        bool taken;
    };
    const Case cases[] = {
        {"--drag-degrees", "1", true},   {"--drag-degrees", "0.25", true}, {"--drag-degrees", "90", true},
        {"--drag-degrees", "0", false},  {"--drag-degrees", "90.5", false}, {"--drag-degrees", "-1", false},
        {"--drag-degrees", "1e1", false}, {"--drag-degrees", "", false},    {"--drag-degrees", "1.2.3", false},
        {"--zoom-step", "20", true},     {"--zoom-step", "0.5", true},     {"--zoom-step", "50.1", false},
        {"--zoom-step", "abc", false},
    };
    for (const Case& c : cases) {
        MouseSettings settings;
        std::vector<Option> rows = mouse_options(settings);
        ASSERT_EQ(rows.size(), 2u);
        const Option& row = rows[std::string(c.option) == "--drag-degrees" ? 0 : 1];
        ASSERT_EQ(row.names[0], c.option);
        std::string refusal = row.action(c.value);
        EXPECT_EQ(refusal.empty(), c.taken) << c.option << " " << c.value << ": " << refusal;
        if (!c.taken) {
            EXPECT_EQ(settings.turn_degrees_per_px, MOUSE_TURN_DEGREES_PER_PX) << "a refusal changes nothing";
            EXPECT_EQ(settings.zoom_step, MOUSE_ZOOM_STEP);
        }
    }

    MouseSettings settings;
    ASSERT_EQ(mouse_options(settings)[0].action("1"), "");
    ASSERT_EQ(mouse_options(settings)[1].action("20"), "");
    MouseKeys mouse(settings);
    LoopModel loop(KNOT);
    mouse.loop_started(KNOT);
    mouse.button(MouseButton::left, true);
    mouse.motion(100, 0);
    mouse.wheel(1);
    run_backlog(mouse, loop);
    EXPECT_EQ(loop.th, 100);
    EXPECT_NEAR(loop.mi, 607 * 0.8, 3);
}

// Three notches in and one out leave the camera at 0.9 squared of its start, counted from
// the start distance by the loop's own steps, its limit included.
TEST(MouseKeys, TheWheelZoomsByAShareOfTheDistance) {
    MouseKeys mouse;
    LoopModel loop(KNOT);
    mouse.loop_started(KNOT);
    mouse.wheel(1);
    int frames = run_backlog(mouse, loop);
    EXPECT_EQ(frames, 12) << "10 % of 607 at 5 a frame";
    mouse.wheel(2);
    mouse.wheel(-1);
    run_backlog(mouse, loop);
    EXPECT_NEAR(loop.mi, 607 * 0.81, 607 * 0.81 * 0.02);
    EXPECT_EQ(mouse.distance(), loop.mi);
    EXPECT_FALSE(loop.any_held());

    // A touchpad's tenths of a notch add up to notches; so do 40 px of pinch.
    MouseKeys pad, fingers;
    LoopModel pad_loop(KNOT), finger_loop(KNOT);
    pad.loop_started(KNOT);
    fingers.loop_started(KNOT);
    for (int i = 0; i < 20; i++) {
        pad.wheel(0.1);
        run_frames(pad, pad_loop, 1);
        fingers.pinch(MOUSE_PINCH_PX_PER_NOTCH / 10);
        run_frames(fingers, finger_loop, 1);
    }
    run_backlog(pad, pad_loop);
    run_backlog(fingers, finger_loop);
    EXPECT_NEAR(pad_loop.mi, 607 * 0.81, 5);
    EXPECT_EQ(finger_loop.mi, pad_loop.mi);
}

TEST(MouseKeys, ZoomStopsAtTheLoopsLimitAndTheMousesBound) {
    const ProgramSteps near{2, 2, 10, 100};
    MouseKeys mouse;
    LoopModel loop(near);
    mouse.loop_started(near);
    mouse.wheel(40);
    run_backlog(mouse, loop);
    EXPECT_EQ(loop.mi, 20) << "Space moves while the distance exceeds 2 * dmi";
    EXPECT_EQ(mouse.distance(), 20);
    mouse.wheel(-1);
    run_backlog(mouse, loop);
    EXPECT_EQ(loop.mi, 20) << "a notch out from 20 is 2.2, less than half a step";
    mouse.wheel(-5);
    run_backlog(mouse, loop);
    EXPECT_EQ(loop.mi, 40) << "from where the camera is, the short notch included: 20 / 0.9^6 = 37.6";

    // Far out, the loop holds the distance at its limit; a start beyond it is pulled in at
    // the first step.
    for (int32_t start : {6000, 10000}) {
        const ProgramSteps far{2, 2, 1000, start};
        MouseKeys mouse_far;
        LoopModel far_loop(far);
        mouse_far.loop_started(far);
        mouse_far.wheel(-10);
        run_backlog(mouse_far, far_loop);
        EXPECT_EQ(far_loop.mi, start < PLG_EYE_LIMIT ? 8000 : start) << "no farther than the loop's limit";
        mouse_far.wheel(1);
        run_backlog(mouse_far, far_loop);
        EXPECT_EQ(far_loop.mi, mouse_far.distance());
        EXPECT_EQ(far_loop.mi, start < PLG_EYE_LIMIT ? 7000 : PLG_EYE_LIMIT);
    }
}

// The right button: W goes down at a presentation and up at the second refresh after it
// (the loop waits for the release without presenting). End holds Escape until everything
// goes up; release_all forgets what waits.
TEST(MouseKeys, WireframeEndAndReleaseAll) {
    MouseKeys mouse;
    mouse.loop_started(KNOT);
    Bytes out;
    mouse.button(MouseButton::right, true);
    mouse.button(MouseButton::right, false);
    mouse.refresh(out);
    EXPECT_EQ(out, Bytes{});
    mouse.frame(out);
    EXPECT_EQ(out, Bytes{0x11});
    out.clear();
    EXPECT_FALSE(mouse.backlog()) << "no frames come while W is held";
    mouse.refresh(out);
    EXPECT_EQ(out, Bytes{}) << "the refresh of the presentation that pressed it";
    mouse.refresh(out);
    EXPECT_EQ(out, Bytes{0x91});
    out.clear();

    mouse.end_run();
    mouse.frame(out);
    EXPECT_EQ(out, Bytes{0x01});
    out.clear();
    mouse.refresh(out);
    mouse.refresh(out);
    mouse.frame(out);
    EXPECT_EQ(out, Bytes{}) << "Escape stays down";

    mouse.button(MouseButton::left, true);
    mouse.motion(10, 0);
    mouse.wheel(1);
    mouse.frame(out);
    mouse.toggle_wireframe();
    out.clear();
    mouse.release_all(out);
    EXPECT_EQ(out, (Bytes{0xE0, 0xCD, 0xB9, 0x81}));
    out.clear();
    mouse.frame(out);
    mouse.motion(10, 0);
    mouse.frame(out);
    EXPECT_EQ(out, Bytes{}) << "the drag, the notch and the click are forgotten";
}

}  // namespace
