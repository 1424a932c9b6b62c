// The window front end as a user meets it, under a virtual X server: real key events from
// xdotool's XTEST keyboard, screenshots of the window read back from the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "frontends/common/png_image.h"
#include "frontends/common/builtin_font.h"
#include "frontends/common/text_screen.h"
#include "support/support.h"
#include "window/window_run.h"
#include "window/xsession.h"

namespace {

// The shiny torus shows, Right turns it, W switches to the wireframe, Escape ends the run;
// the window found at the start is the only one the run ever shows.
TEST_F(WindowRunTest, ModelTurnsUnderRightAndWShowsTheWireframe) {
    MapWatch maps(*display_);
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
    // A window shown and then made again leaves whoever found the first holding a window
    // that is gone: its title and pictures can no longer be read.
    EXPECT_EQ(maps.mapped(), std::vector<std::string>{window}) << "the window was made again";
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
    // The title says what was written, for two seconds.
    EXPECT_EQ(run->window_title(window), "glintorb - torus.plg - 320x200 - saved glintorb-0001.png");
    for (int i = 0; i < 60 && run->window_title(window) != "glintorb - torus.plg - 320x200"; i++) pause_ms(50);
    EXPECT_EQ(run->window_title(window), "glintorb - torus.plg - 320x200") << "the notice stayed";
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

// --map: the window draws with the chosen look, and F12 still saves into the folder the run
// started in; every colour of the picture is the look's.
TEST_F(WindowRunTest, TheChosenMapIsDrawnAndF12SavesWhereTheRunStarted) {
    ASSERT_NO_FATAL_FAILURE(start("3", {"--map", "jade", "torus"}));
    run->tap("F12");
    const std::string path = dir.file("glintorb-0001.png");
    for (int i = 0; i < 100 && !std::filesystem::exists(path); i++) pause_ms(50);
    pause_ms(200);
    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
    IndexedImage png;
    std::string error;
    ASSERT_TRUE(png_read_indexed(path, png, &error)) << error;
    IndexedImage look;
    const std::string decoded = dir.file("jade.png");
    ASSERT_EQ(run_program(GLINTORB_MKENV, {"--decode", std::string(GLINTORB_SHARE_DIR) + "/maps/jade.map", decoded}, "",
                          dir.path()).status, 0);
    ASSERT_TRUE(png_read_indexed(decoded, look, &error)) << error;
    size_t lit = 0;
    for (uint8_t index : png.pixels) {
        lit += index != 0;
        for (int c = 0; c < 3; c++) ASSERT_EQ(png.rgb[3 * index + size_t(c)], look.rgb[3 * index + size_t(c)]);
    }
    EXPECT_GT(lit, png.pixels.size() / 50);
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

// ---- The whole screen in the window ----

const std::vector<std::string> MENU_ROWS = {"Select mode:",    "1. Standard VGA", "2. VESA 640x400",
                                            "3. VESA 640x480", "4. VESA 800x600", "5. VESA 1024x768"};

// Rows 0..24 of a screenshot of the text screen, read back character by character with the
// built-in font (the cursor's underline ignored), trailing blanks dropped; empty rows at the
// end dropped too.
std::vector<std::string> read_text_screen(const std::string& png_path) {
    static ConsoleFont font;
    std::string error;
    EXPECT_TRUE(builtin_font(font, &error)) << error;
    IndexedImage png;
    EXPECT_TRUE(png_read_indexed(png_path, png, &error)) << error;
    std::vector<std::string> rows;
    if (png.width != TEXT_SCREEN_WIDTH || png.height != TEXT_SCREEN_HEIGHT) {
        ADD_FAILURE() << png_path << " is " << png.width << "x" << png.height << ", not the text screen";
        return rows;
    }
    for (int row = 0; row < VIDEO_TEXT_ROWS; row++) {
        std::string text;
        for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++) {
            uint8_t bits[16] = {};
            for (int y = 0; y < 16; y++) {
                for (int x = 0; x < 8; x++) {
                    size_t at = size_t(row * 16 + y) * TEXT_SCREEN_WIDTH + size_t(column * 9 + x);
                    if (png.pixels[at] != 0) bits[y] |= uint8_t(0x80 >> x);
                }
            }
            char found = '?';
            for (int pass = 0; pass < 2 && found == '?'; pass++) {
                for (int c = 0x20; c < 0x7F; c++) {
                    bool same = true;
                    for (int y = 0; y < 16 && same; y++) {
                        if (pass == 1 && (y == 13 || y == 14)) continue;   // the cursor
                        same = bits[y] == font.glyphs[c][y];
                    }
                    if (same) {
                        found = char(c);
                        break;
                    }
                }
            }
            text += found;
        }
        rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// The screen that console text leaves behind on an 80 x 25 teletype: lines wrapped at 80,
// the last 25 rows (the cursor's row last), trailing blanks and empty rows at the end dropped.
std::vector<std::string> teletype_rows(const std::string& text) {
    std::vector<std::string> rows(1);
    for (char c : text) {
        if (c == '\n') {
            rows.emplace_back();
            continue;
        }
        if (rows.back().size() == size_t(VIDEO_TEXT_COLUMNS)) rows.emplace_back();
        rows.back() += c;
    }
    if (rows.size() > size_t(VIDEO_TEXT_ROWS)) rows.erase(rows.begin(), rows.end() - VIDEO_TEXT_ROWS);
    for (std::string& r : rows) r = r.substr(0, r.find_last_not_of(' ') + 1);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

class WholeScreenTest : public WindowRunTest {
protected:
    void start_without_console(std::vector<std::string> args = {"torus"}, const std::string& hidden_folder = "") {
        run = std::make_unique<WindowRun>(*display_, args, "", dir.path(), WindowRun::none, hidden_folder);
        window = run->find_window();
        ASSERT_FALSE(window.empty()) << "no window appeared\n" << run->err();
        pause_ms(300);
    }

    // F12, and the path of the screenshot once it is written.
    std::string screenshot() {
        char name[32];
        std::snprintf(name, sizeof name, "glintorb-%04d.png", ++shots_);
        std::string path = dir.file(name);
        run->tap("F12");
        for (int i = 0; i < 100 && !std::filesystem::exists(path); i++) pause_ms(50);
        pause_ms(100);
        return path;
    }

    // F12 until the text screen's last row reads `last_row` (the program may still be
    // printing), at most for 5 s; the last screenshot's path.
    std::string screenshot_until(const std::string& last_row) {
        std::string path;
        for (int i = 0; i < 25; i++) {
            path = screenshot();
            std::vector<std::string> rows = read_text_screen(path);
            if (!rows.empty() && rows.back() == last_row) break;
            pause_ms(200);
        }
        return path;
    }

    bool wait_for_title(const std::string& title) {
        for (int i = 0; i < 100; i++) {
            if (run->window_title(window) == title) return true;
            pause_ms(50);
        }
        ADD_FAILURE() << "the title stayed " << run->window_title(window) << ", not " << title;
        return false;
    }

    int shots_ = 0;
};

// Started as a desktop starts it, the run is steered from the window alone: the menu shows
// there and takes a '3', the instructions and the report show there as the console printed
// them, and the last screen stays until a key. The text is drawn with the built-in font: the
// system's console fonts are hidden from the run where the machine allows a private mount.
TEST_F(WholeScreenTest, WithoutAConsoleTheWindowIsTheWholePc) {
    const std::string fonts = "/usr/share/consolefonts";
    std::string hidden = can_hide_folder(fonts, dir.file(".hidden-folder")) ? fonts : "";
    RecordProperty("console_fonts_hidden", hidden.empty() ? "no" : "yes");
    ASSERT_NO_FATAL_FAILURE(start_without_console({"torus"}, hidden));
    std::string menu = screenshot_until(MENU_ROWS.back());
    EXPECT_TRUE(wait_for_title("glintorb - torus.plg - 80x25 - choose a mode: 1\u2013" "5 or click"));
    Capture text_area = shot();
    EXPECT_GT(text_area.lit_pixels(), 500u) << "the text screen is blank";

    run->type("3");
    std::string instructions = screenshot_until("To abort, hit ESC.");
    EXPECT_TRUE(wait_for_title("glintorb - torus.plg - 80x25 - press a key or click")) << "still waiting for the key";
    run->tap("space");
    ASSERT_TRUE(wait_for_title("glintorb - torus.plg - 640x480"));
    Capture graphics = shot();
    run->tap("Escape");
    ASSERT_TRUE(wait_for_title("glintorb - torus.plg - finished: press a key or close the window"));
    std::string report = screenshot();   // the screen is final once the title says so
    // One window size from the menu to the report, every screen letterboxed into it.
    Capture last = shot();
    EXPECT_EQ(graphics.width, text_area.width);
    EXPECT_EQ(graphics.height, text_area.height);
    EXPECT_EQ(last.width, text_area.width);
    EXPECT_EQ(last.height, text_area.height);
    EXPECT_FALSE(run->wait(std::chrono::seconds(1))) << "the run ended without waiting for a key";
    run->tap("a");
    ASSERT_TRUE(run->wait()) << "a key did not end the run";
    EXPECT_EQ(run->status(), 0) << run->err();

    std::string out = run->out();
    EXPECT_EQ(read_text_screen(menu), MENU_ROWS);
    const std::string last_instruction = "To abort, hit ESC.\n";
    size_t end = out.find(last_instruction);
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_EQ(read_text_screen(instructions), teletype_rows(out.substr(0, end + last_instruction.size())));
    // Leaving graphics set mode 3, which cleared the screen: the report starts at the top.
    EXPECT_EQ(read_text_screen(report), teletype_rows(out.substr(end + last_instruction.size())));
    EXPECT_NE(out.find(REPORT), std::string::npos);
}

TEST_F(WholeScreenTest, ClosingTheWindowAtTheMenuEndsWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(start_without_console());
    ASSERT_TRUE(run->close_window(window));
    ASSERT_TRUE(run->wait()) << "closing the window did not end the run";
    EXPECT_EQ(run->status(), 0) << run->err();
    std::string menu;
    for (const std::string& row : MENU_ROWS) menu += row + (row == "3. VESA 640x480" ? "            \n" : "\n");
    EXPECT_EQ(run->out(), menu);
}

// The mouse by the program's own steps: a drag turns the camera half a degree per pixel
// whether it is quick or slow, and the model stops with the pointer; three wheel notches in
// and one out leave a tenth less of a tenth less of the distance; the right button toggles
// the wireframe.
TEST_F(WholeScreenTest, TheMouseTurnsByTheDistanceZoomsByAShareAndTogglesTheWireframe) {
    RunResult still = run_headless({"--keys", "0:+esc", "--", "torus"}, "1 ", dir.path());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(still.out, m, std::regex("Distance: ([0-9]+)"))) << still.out;
    const double start_distance = std::atof(m[1].str().c_str());

    struct Drag {
        int dx, steps, pause_ms;   // 100 px right in all
    };
    for (Drag drag : {Drag{20, 5, 20}, Drag{2, 50, 40}}) {
        SCOPED_TRACE(testing::Message() << drag.steps << " moves " << drag.pause_ms << " ms apart");
        ASSERT_NO_FATAL_FAILURE(start("1"));
        run->drag(window, drag.dx, 0, drag.steps, drag.pause_ms);
        // The picture settles (at once on a quiet machine; a loaded one may take a few
        // refreshes to show the frames owed) and then stays.
        Capture stopped = shot();
        for (int settle = 0; settle < 30; settle++) {
            pause_ms(100);
            Capture now = shot();
            if (now == stopped) break;
            stopped = now;
        }
        pause_ms(300);
        EXPECT_TRUE(shot() == stopped) << "the model turned on after the pointer stopped";
        run->drag(window, 0, -2, 20, 20);   // 40 px upwards: 20 degrees
        run->click(window, 4, 3);
        run->click(window, 5, 1);
        pause_ms(300);
        Capture solid = shot();
        run->click(window, 3);
        pause_ms(400);
        Capture wire = shot();
        EXPECT_GT(wire.lit_pixels(), 0u);
        EXPECT_LT(wire.lit_pixels() * 3, solid.lit_pixels()) << "the right button did not switch to the wireframe";
        run->tap("Escape");
        ASSERT_NO_FATAL_FAILURE(expect_clean_end());

        std::string out = run->out();
        ASSERT_TRUE(std::regex_search(out, m, std::regex("Distance: ([0-9]+), theta:(-?[0-9]+), phi:(-?[0-9]+)")))
            << out;
        EXPECT_NEAR(std::atoi(m[1].str().c_str()), start_distance * 0.81, start_distance * 0.81 * 0.02)
            << "three notches in, one out, from " << start_distance;
        EXPECT_NEAR(std::atoi(m[2].str().c_str()), 50, 2) << "100 px to the right";
        EXPECT_NEAR(std::atoi(m[3].str().c_str()), 40, 2) << "40 px upwards";
    }
}

// A drag that leaves the window ends there: what the pointer moves outside turns nothing.
TEST_F(WholeScreenTest, ADragEndsWhereItLeavesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(start("1"));
    int width = 0, height = 0;
    ASSERT_TRUE(run->window_size(window, width, height));
    run->x_tool({"xdotool", "mousemove", "--window", window, std::to_string(width - 60), "270", "mousedown", "1"});
    for (int i = 0; i < 10; i++) {
        run->x_tool({"xdotool", "mousemove_relative", "--", "20", "0"});
        pause_ms(20);
    }
    run->x_tool({"xdotool", "mouseup", "1"});
    pause_ms(300);
    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
    EXPECT_GT(reported_theta(), 0) << "the drag inside the window turned nothing";
    EXPECT_LE(reported_theta(), 30 + 2) << "the drag turned on outside the window (60 px inside, 200 px in all)";
}

// The text screen answers clicks: one on the menu's line "3. VESA 640x480" picks mode 3, one
// anywhere at the instructions' wait goes on; the title says what is awaited.
TEST_F(WholeScreenTest, ClicksAnswerTheMenuAndTheWait) {
    ASSERT_NO_FATAL_FAILURE(start_without_console());
    ASSERT_TRUE(wait_for_title("glintorb - torus.plg - 80x25 - choose a mode: 1\u2013" "5 or click"));
    int width = 0, height = 0;
    ASSERT_TRUE(run->window_size(window, width, height));
    // The text screen is shown 4:3 in the middle of the window.
    int shown_width = std::min(width, height * 4 / 3), shown_height = shown_width * 3 / 4;
    int left = (width - shown_width) / 2, top = (height - shown_height) / 2;
    auto row_middle = [&](int row) { return top + (2 * row + 1) * shown_height / (2 * VIDEO_TEXT_ROWS); };
    run->click_at(window, left + shown_width / 10, row_middle(3));
    ASSERT_TRUE(wait_for_title("glintorb - torus.plg - 80x25 - press a key or click"));
    run->click_at(window, width / 2, row_middle(20));
    ASSERT_TRUE(wait_for_title("glintorb - torus.plg - 640x480"));
    run->tap("Escape");
    ASSERT_TRUE(wait_for_title("glintorb - torus.plg - finished: press a key or close the window"));
    run->click_at(window, width / 2, height / 2);
    ASSERT_TRUE(run->wait()) << "a click did not end the run";
    EXPECT_EQ(run->status(), 0) << run->err();
}

// On a French keyboard the key whose cap reads W toggles the wireframe and the one reading Z,
// where W sits on a US keyboard, does nothing.
TEST_F(WindowRunTest, LettersGoByTheirCapsOnAnotherLayout) {
    std::string layout = "DISPLAY=" + display_->name() + " setxkbmap fr";
    if (std::system(layout.c_str()) != 0) GTEST_SKIP() << "setxkbmap cannot set the French layout";
    ASSERT_NO_FATAL_FAILURE(start("1"));
    Capture solid = shot();
    run->tap("z");
    pause_ms(400);
    EXPECT_TRUE(shot() == solid) << "the key labelled Z (where US keyboards have W) toggled the wireframe";
    run->tap("w");
    pause_ms(400);
    Capture wire = shot();
    EXPECT_GT(wire.lit_pixels(), 0u);
    EXPECT_LT(wire.lit_pixels() * 3, solid.lit_pixels()) << "the key labelled W did not switch to the wireframe";
    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
}

// As a desktop starts it from another folder: no model shows the bundled knot beside the
// default env.map of the share folder, and F12 still saves where glintorb was started.
TEST_F(WholeScreenTest, WithoutAConsoleOrAModelTheBundledModelShows) {
    std::string elsewhere = dir.file("elsewhere");
    std::filesystem::create_directories(elsewhere);
    run = std::make_unique<WindowRun>(*display_, std::vector<std::string>{}, "", elsewhere, WindowRun::none);
    window = run->find_window();
    ASSERT_FALSE(window.empty()) << run->err();
    EXPECT_EQ(run->window_title(window).rfind("glintorb - knot.plg - 80x25", 0), 0u) << run->window_title(window);
    run->type("1");
    run->tap("space");
    ASSERT_TRUE(wait_for_title("glintorb - knot.plg - 320x200"));
    run->tap("F12");
    for (int i = 0; i < 100 && !std::filesystem::exists(elsewhere + "/glintorb-0001.png"); i++) pause_ms(50);
    EXPECT_TRUE(std::filesystem::exists(elsewhere + "/glintorb-0001.png")) << run->err();
    run->tap("Escape");
    ASSERT_TRUE(wait_for_title("glintorb - knot.plg - finished: press a key or close the window"));
    ASSERT_TRUE(run->close_window(window));
    ASSERT_TRUE(run->wait());
    EXPECT_EQ(run->status(), 0) << run->err();
    EXPECT_NE(run->out().find("Scene has"), std::string::npos) << run->out();
}

// Started without a terminal, a model that cannot be imported says so on the window's text
// screen, which stays until a key; the run then ends with status 1.
TEST_F(WholeScreenTest, AModelThatCannotBeImportedSaysSoInTheWindow) {
    dir.write("empty.stl", "");
    ASSERT_NO_FATAL_FAILURE(start_without_console({"empty.stl"}));
    ASSERT_TRUE(wait_for_title("glintorb - empty.stl - finished: press a key or close the window"));
    std::string text;
    for (const std::string& row : read_text_screen(screenshot())) text += row;
    EXPECT_NE(text.find("empty.stl: File is empty"), std::string::npos) << text;
    EXPECT_FALSE(run->wait(std::chrono::seconds(1))) << "the run ended without waiting for a key";
    run->tap("a");
    ASSERT_TRUE(run->wait()) << "a key did not end the run";
    EXPECT_EQ(run->status(), 1) << run->err();
    EXPECT_NE(run->err().find("empty.stl: File is empty"), std::string::npos) << run->err();
}

// A file manager's URI names the model; other URIs are refused with the reason.
TEST_F(WholeScreenTest, AFileUriNamesTheModel) {
    std::filesystem::create_directories(dir.file("my models"));
    std::filesystem::copy_file(dir.file("torus.plg"), dir.file("my models/torus.plg"));
    std::string uri = "file://" + std::regex_replace(dir.file("my models/torus.plg"), std::regex(" "), "%20");
    run = std::make_unique<WindowRun>(*display_, std::vector<std::string>{uri}, "", dir.path(), WindowRun::none);
    window = run->find_window();
    ASSERT_FALSE(window.empty()) << run->err();
    EXPECT_EQ(run->window_title(window).rfind("glintorb - torus.plg - 80x25", 0), 0u) << run->window_title(window);
    run->type("1");
    run->tap("space");
    ASSERT_TRUE(wait_for_title("glintorb - torus.plg - 320x200"));
    ASSERT_TRUE(run->close_window(window));
    ASSERT_TRUE(run->wait());
    EXPECT_EQ(run->status(), 0) << run->err();
    EXPECT_NE(run->out().find("Reading torus"), std::string::npos) << run->out();

    // Refused where the person looks too: on the window's text screen, until a key.
    WindowRun refused(*display_, {"https://example.org/torus.plg"}, "", dir.path(), WindowRun::none);
    std::string refused_window = refused.find_window();
    ASSERT_FALSE(refused_window.empty()) << refused.err();
    for (int i = 0; i < 100 && refused.window_title(refused_window).find("finished") == std::string::npos; i++) {
        pause_ms(50);
    }
    EXPECT_EQ(refused.window_title(refused_window), "glintorb - https://example.org/torus.plg - finished: press a key or close the window");
    refused.tap("a");
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.status(), 1);
    EXPECT_NE(refused.err().find("only file: URIs name a model on this computer"), std::string::npos) << refused.err();
}

// From a terminal the terminal keeps working: the text shows there and in the window, a key
// from either answers, and the run ends after the report without waiting.
TEST_F(WholeScreenTest, WithATerminalBothShowTheTextAndEitherAnswers) {
    run = std::make_unique<WindowRun>(*display_, std::vector<std::string>{"torus"}, "", dir.path(),
                                      WindowRun::terminal);
    window = run->find_window();
    ASSERT_FALSE(window.empty()) << run->out();
    auto wait_for_output = [&](const std::string& text) {
        for (int i = 0; i < 100; i++) {
            if (run->out().find(text) != std::string::npos) return true;
            pause_ms(50);
        }
        ADD_FAILURE() << "the terminal did not show " << text << "\n" << run->out();
        return false;
    };
    ASSERT_TRUE(wait_for_output("5. VESA 1024x768\r\n"));
    EXPECT_EQ(read_text_screen(screenshot()), MENU_ROWS);
    pause_ms(200);
    run->type_on_terminal("1");
    ASSERT_TRUE(wait_for_output("To abort, hit ESC.\r\n"));
    run->tap("space");
    ASSERT_TRUE(wait_for_title("glintorb - torus.plg - 320x200"));
    run->tap("Escape");
    ASSERT_TRUE(run->wait()) << "the run did not end after the report";
    EXPECT_EQ(run->status(), 0) << run->out();
    EXPECT_NE(run->out().find(REPORT), std::string::npos) << run->out();
}

}  // namespace
