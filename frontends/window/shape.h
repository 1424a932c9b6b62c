// How the window presents the screen: the 4:3 picture placed in the window, the window's
// first size, its title and the names of F12's screenshots. Plain arithmetic, no SDL.
#pragma once

#include <string>

#include "frontends/common/aspect.h"

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The largest 4:3 picture that fits an area of area_width x area_height, centred, with black
// bars on the two sides that are left over.
PixelRect shape_letterbox(int area_width, int area_height);

// The window's size, chosen once when it opens and kept for the whole run (every mode and the
// text screen are letterboxed into it): 320 x 240, the 4:3 picture of the smallest mode, at
// the largest whole multiple that fits within 80% of the desktop's usable area, so that mode
// 1 and 640 x 480 fill it with whole pixels; scaled down to fit that area when even one times
// does not fit.
void shape_initial_window(int usable_width, int usable_height, int& width, int& height);

// "glintorb - knot.plg - 640x480". The model is named as the program opens it (".plg" added
// to a name without any "."); with no model, only the mode is named. While F9 records, the
// title ends in " - recording glintorb-0001.mp4".
std::string shape_window_title(const char* model, int mode_width, int mode_height,
                               const std::string& recording = "");

// "glintorb - knot.plg - finished: press a key or close the window": the run has ended and
// the window keeps its last screen until then.
std::string shape_finished_title(const char* model);

// The first of glintorb-0001.EXTENSION, glintorb-0002.EXTENSION... that does not exist in
// `folder` (F12's "png", F9's "gif"); empty when all up to 99999 do.
std::string shape_numbered_name(const std::string& folder, const std::string& extension);
