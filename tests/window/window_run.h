// The window's runs under a virtual X server: a folder with env.map and a torus that every
// turn changes, glintorb started on it, and what the tests read back from the run.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "window/xsession.h"

inline const std::string REPORT = "Rendering speed: ";

// A torus of quads lying across the view: the camera starts at 1.5 times its largest
// coordinate, so it shows whole, with its hole, and every turn changes the picture.
inline std::string torus_plg() {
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
