// The monitor: an SDL window showing the adapter's visible screen through the DAC (or the
// text screen's picture), 4:3, nearest-neighbour scaled and letterboxed. Window thread only.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/video.h"

class MonitorWindow {
public:
    ~MonitorWindow() { close(); }

    // Opens the window at the size it keeps for the whole run (shape_initial_window), shows
    // `picture` in it and takes the keyboard focus. On failure says why in *error.
    bool open(const std::string& title, const VisibleScreen& picture, std::string* error);
    void close();
    bool is_open() const { return window_ != nullptr; }
    Uint32 id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

    void set_title(const std::string& title);

    // Shows a new picture at once.
    // A graphics mode's picture (`mode_rows`) is shown at 4:3 with whole rows repeated, the
    // rows a recording repeats; the text screen's is scaled as it is.
    void show(const VisibleScreen& picture, bool mode_rows = false);
    // Draws the last picture again (after a resize or an expose).
    void redraw();
    void toggle_fullscreen();
    // Where the window's point (x, y) falls on the picture, as fractions of its width and
    // height from its top left (either pointer may be null); false outside the picture.
    bool picture_fraction(int x, int y, double* fx, double* fy) const;

    // The refresh rate of the display the window is on, in Hz; 0 when unknown.
    int refresh_rate_hz() const;

private:
    bool upload(const VisibleScreen& picture, bool mode_rows);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0;
    int texture_height_ = 0;
    std::vector<uint32_t> rgb_;   // one frame in the texture's format, reused
};
