// The window front end as a user meets it, under a virtual X server: real key events from
// xdotool's XTEST keyboard, screenshots of the window read back from the server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "frontends/common/png_image.h"
#include "support/support.h"
#include "window/xsession.h"

namespace {

const std::string REPORT = "Rendering speed: ";

// A torus of quads lying across the view: the camera starts at 1.5 times its largest
// coordinate, so it shows whole, with its hole, and every turn changes the picture.
std::string torus_plg() {
    const int around = 24, across = 12;
    const double big = 100, small = 35, pi = std::acos(-1.0);
    std::ostringstream plg;
    plg << "torus " << around * across << " " << around * across << "\n";
    for (int i = 0; i < around; i++) {
        for (int j = 0; j < across; j++) {
            double a = 2 * pi * i / around, b = 2 * pi * j / across;
            double ring = big + small * std::cos(b);
            plg << std::lround(ring * std::cos(a)) << " " << std::lround(ring * std::sin(a)) << " "
                << std::lround(small * std::sin(b)) << "\n";
        }
    }
    for (int i = 0; i < around; i++) {
        for (int j = 0; j < across; j++) {
            int i1 = (i + 1) % around, j1 = (j + 1) % across;
            plg << "1 4 " << i * across + j << " " << i * across + j1 << " " << i1 * across + j1 << " "
                << i1 * across + j << "\n";
        }
    }
    return plg.str();
}

// A virtual display and a folder with env.map and the torus.
class WindowRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = window_tests_missing_tool();
        if (!missing.empty()) GTEST_SKIP() << "no window tests: " << missing;
        display_ = std::make_unique<VirtualDisplay>();
        if (!display_->started()) GTEST_SKIP() << "no window tests: " << display_->failure();
        dir.add_default_envmap();
        dir.write("torus.plg", torus_plg());
    }

    // Starts glintorb on the torus (the console answers the menu with `mode` and the
    // instructions with a space) and waits for its window.
    void start(const std::string& mode, std::vector<std::string> args = {"torus"}) {
        run = std::make_unique<WindowRun>(*display_, args, mode + " ", dir.path());
        window = run->find_window();
        ASSERT_FALSE(window.empty()) << "no window appeared\n" << run->out() << run->err();
        // Let the first frames reach the window.
        pause_ms(500);
    }

    Capture shot() {
        Capture picture;
        EXPECT_TRUE(run->capture(window, picture));
        return picture;
    }

    // Ends the run with Escape, expecting the report and exit status 0.
    void expect_clean_end() {
        ASSERT_TRUE(run->wait()) << "the program did not end";
        EXPECT_EQ(run->status(), 0) << run->err();
        EXPECT_NE(run->out().find(REPORT), std::string::npos) << run->out();
    }

    // theta from the report's "Distance: D, theta:T, phi:P" line.
    int reported_theta() {
        std::smatch m;
        std::string out = run->out();
        if (!std::regex_search(out, m, std::regex("theta:(-?[0-9]+)"))) return -9999;
        return std::atoi(m[1].str().c_str());
    }

    ScratchDir dir{"window"};
    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<WindowRun> run;
    std::string window;
};

// The shiny torus shows, Right turns it, W switches to the wireframe, Escape ends the run.
TEST_F(WindowRunTest, ModelTurnsUnderRightAndWShowsTheWireframe) {
    ASSERT_NO_FATAL_FAILURE(start("3"));
    EXPECT_EQ(run->window_title(window), "glintorb - torus.plg - 640x480");
    EXPECT_EQ(run->focused_window(), window) << "the window did not take the keyboard focus";

    Capture solid = shot();
    EXPECT_EQ(solid.width * 3, solid.height * 4) << solid.width << "x" << solid.height;
    EXPECT_GT(solid.lit_pixels(), solid.rgb.size() / 3 / 50) << "the model is not in the window";

    run->key_down("Right");
    pause_ms(600);
    run->key_up("Right");
    pause_ms(200);
    Capture turned = shot();
    EXPECT_FALSE(turned == solid) << "holding Right did not turn the model";

    run->tap("w");
    pause_ms(400);
    Capture wire = shot();
    EXPECT_GT(wire.lit_pixels(), 0u);
    EXPECT_LT(wire.lit_pixels() * 3, turned.lit_pixels()) << "W did not switch to the wireframe";

    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
    EXPECT_GT(reported_theta(), 0);
}

// F12 writes the picture the window shows: 320 x 200 shown 4:3 in a larger window, every
// pixel of the PNG compared with the middle of its area in the window.
TEST_F(WindowRunTest, F12SavesWhatTheWindowShows) {
    ASSERT_NO_FATAL_FAILURE(start("1"));
    run->tap("F12");
    std::string path = dir.file("glintorb-0001.png");
    for (int i = 0; i < 100 && !std::filesystem::exists(path); i++) pause_ms(50);
    pause_ms(200);
    Capture window_picture = shot();
    run->tap("F12");
    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
    EXPECT_NE(run->err().find("glintorb-0001.png"), std::string::npos) << run->err();
    EXPECT_TRUE(std::filesystem::exists(dir.file("glintorb-0002.png")));

    IndexedImage png;
    std::string error;
    ASSERT_TRUE(png_read_indexed(path, png, &error)) << error;
    ASSERT_EQ(png.width, 320);
    ASSERT_EQ(png.height, 200);
    ASSERT_EQ(window_picture.width * 3, window_picture.height * 4);
    ASSERT_GT(window_picture.width, 320);
    int wrong = 0;
    size_t lit = 0;
    for (int y = 0; y < png.height; y++) {
        for (int x = 0; x < png.width; x++) {
            int wx = int((x + 0.5) * window_picture.width / png.width);
            int wy = int((y + 0.5) * window_picture.height / png.height);
            const uint8_t* shown = window_picture.at(wx, wy);
            const uint8_t* saved = &png.rgb[3 * png.pixels[size_t(y) * 320 + size_t(x)]];
            lit += png.pixels[size_t(y) * 320 + size_t(x)] != 0;
            if (shown[0] != saved[0] || shown[1] != saved[1] || shown[2] != saved[2]) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 0u) << "the screenshot is empty";
}

// Closing the window ends the run as Escape does, held keys and all.
TEST_F(WindowRunTest, ClosingTheWindowEndsTheRunWithTheReport) {
    ASSERT_NO_FATAL_FAILURE(start("1"));
    run->key_down("Left");
    pause_ms(300);
    ASSERT_TRUE(run->close_window(window));
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
    run->key_up("Left");
    EXPECT_LT(reported_theta(), 0);
}

// One frame per refresh of the display: with Right held the camera turns by its step once a
// refresh, and the report's frame rate is the display's 60 Hz, not the renderer's speed.
TEST_F(WindowRunTest, FramesArePacedByTheDisplaysRefresh) {
    ASSERT_NO_FATAL_FAILURE(start("1", {"torus", "1"}));
    auto held = std::chrono::steady_clock::now();
    run->key_down("Right");
    pause_ms(1500);
    run->key_up("Right");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - held).count();
    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
    std::smatch m;
    std::string out = run->out();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("\\(([0-9.]+) frames/sec\\)"))) << out;
    double fps = std::atof(m[1].str().c_str());
    EXPECT_GT(fps, 20.0);
    EXPECT_LT(fps, 64.0);
    // theta counts the frames Right was held (dth 1), wrapped within one turn.
    int theta = reported_theta();
    EXPECT_GT(theta, 20);
    EXPECT_LT(theta, 64.0 * seconds + 5);
}

// Focus moving away releases the held keys: the model stops turning.
TEST_F(WindowRunTest, LosingTheFocusReleasesHeldKeys) {
    ASSERT_NO_FATAL_FAILURE(start("1"));
    run->key_down("Right");
    pause_ms(300);
    run->focus_away();
    pause_ms(300);
    Capture first = shot();
    pause_ms(300);
    Capture later = shot();
    EXPECT_TRUE(first == later) << "the model kept turning after the focus left";
    run->key_up("Right");
    run->x_tool({"xdotool", "windowfocus", "--sync", window});
    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
}

// An exit before graphics (a broken env.map) ends the window front end with status 1.
TEST_F(WindowRunTest, ExitDuringStartUpEndsWithStatusOne) {
    dir.write("env.map", "broken");
    WindowRun broken(*display_, {"torus"}, "1 ", dir.path());
    ASSERT_TRUE(broken.wait()) << "the program did not end";
    EXPECT_EQ(broken.status(), 1) << broken.err();
    EXPECT_FALSE(broken.err().empty());
}

TEST(WindowNoDisplay, SaysWhatToDoAndEndsWithStatusOne) {
    ScratchDir dir("nodisplay");
    std::string script = "unset DISPLAY WAYLAND_DISPLAY; exec '" + std::string(GLINTORB_WINDOW_EXE) + "' cube";
    RunResult r = run_program("/bin/sh", {"-c", script}, "1 ", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("glintorb: no display found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("xvfb-run -a"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("glintorb-headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "the program started without a display";
}

}  // namespace
