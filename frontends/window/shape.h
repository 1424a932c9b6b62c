// How the window presents the screen: the 4:3 picture placed in the window, the window's
// first size, its title and the names of F12's screenshots. Plain arithmetic, no SDL.
#pragma once

#include <string>

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// Every mode was made for a 4:3 monitor: a picture `mode_width` wide is shown
// mode_width * 3 / 4 tall whatever its row count (320 x 200 as 320 x 240).
int shape_display_height(int mode_width);

// The largest 4:3 picture that fits an area of area_width x area_height, centred, with black
// bars on the two sides that are left over.
PixelRect shape_letterbox(int area_width, int area_height);

// The window's size when it opens for a mode: the 4:3 picture at the largest whole multiple
// that fits within 80% of the desktop's usable area (at least 1), or scaled down to fit that
// area when even one times does not fit.
void shape_initial_window(int mode_width, int usable_width, int usable_height, int& width, int& height);

// "glintorb - knot.plg - 640x480". The model is named as the program opens it (".plg" added
// to a name without any "."); with no model, only the mode is named.
std::string shape_window_title(const char* model, int mode_width, int mode_height);

// "glintorb - knot.plg - finished: press a key or close the window": the run has ended and
// the window keeps its last screen until then.
std::string shape_finished_title(const char* model);

// The first of glintorb-0001.png, glintorb-0002.png... that does not exist in `folder`;
// empty when all up to 99999 do.
std::string shape_screenshot_name(const std::string& folder);
