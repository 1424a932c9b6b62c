// The window's geometry, title and screenshot names.
#include "frontends/window/shape.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

// An empty area gives an all-zero rectangle. For 1920 x 1080, 5760 > 4320, so the height binds:
// 1440 x 1080 at x = 240. The products are 64-bit so that large sizes cannot overflow.
PixelRect shape_letterbox(int area_width, int area_height) {
    PixelRect rect;
    if (area_width <= 0 || area_height <= 0) return rect;
    // Width-bound when the area is wider than 4:3 allows, else height-bound.
    if (int64_t(area_width) * 3 > int64_t(area_height) * 4) {
        rect.h = area_height;
        rect.w = int(int64_t(area_height) * 4 / 3);
    } else {
        rect.w = area_width;
        rect.h = int(int64_t(area_width) * 3 / 4);
    }
    rect.x = (area_width - rect.w) / 2;
    rect.y = (area_height - rect.h) / 2;
    return rect;
}

void shape_initial_window(int usable_width, int usable_height, int& width, int& height) {
    const int picture_width = 320;
    const int picture_height = display_height(picture_width);
    int room_width = usable_width * 4 / 5;
    int room_height = usable_height * 4 / 5;
    // The tighter direction decides: a usable 1920 x 1080 leaves 1536 x 864, which holds 4 widths
    // but 3 heights, so the window is 960 x 720.
    int times = std::min(room_width / picture_width, room_height / picture_height);
    if (times >= 1) {
        width = picture_width * times;
        height = picture_height * times;
        return;
    }
    // The floors of 4 and 3 keep the letterbox from returning an empty size, even for a tiny or
    // zero desktop area.
    PixelRect fit = shape_letterbox(std::max(room_width, 4), std::max(room_height, 3));
    width = fit.w;
    height = fit.h;
}

namespace {
std::string title_start(const char* model) {
    std::string title = "glintorb - ";
    if (model != nullptr && *model != '\0') {
        title += model;
        // A "." anywhere counts, in a folder's name too: "../knot" gets no ending.
        if (std::strchr(model, '.') == nullptr) title += ".plg";
        title += " - ";
    }
    return title;
}
}  // namespace

std::string shape_window_title(const char* model, int mode_width, int mode_height, const std::string& recording) {
    std::string title = title_start(model) + std::to_string(mode_width) + "x" + std::to_string(mode_height);
    if (!recording.empty()) title += " - recording " + recording;
    return title;
}

std::string shape_finished_title(const char* model) {
    return title_start(model) + "finished: press a key or close the window";
}

// Returns the bare name, without `folder`, and creates nothing. The lowest free number wins, so a
// gap left by a deleted file is filled first.
std::string shape_numbered_name(const std::string& folder, const std::string& extension) {
    for (int number = 1; number <= 99999; number++) {
        char digits[16];
        // Four digits are a minimum: 10000 onwards takes five.
        std::snprintf(digits, sizeof digits, "%04d", number);
        std::string name = "glintorb-" + std::string(digits) + "." + extension;
        std::error_code ignored;
        if (!std::filesystem::exists(std::filesystem::path(folder) / name, ignored)) return name;
    }
    return "";
}
