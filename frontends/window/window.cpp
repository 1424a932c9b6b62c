// The SDL window, renderer and texture that stand in for the monitor.
#include "frontends/window/window.h"

#include <algorithm>

#include "frontends/common/png_image.h"
#include "frontends/common/aspect.h"
#include "frontends/common/shared_files.h"
#include "frontends/window/shape.h"
#include "platform/video.h"

namespace {

// The application's icon as the window's, from the icon theme folder beside the shared files
// (share/icons/hicolor/, as installed and in the build tree); none when it is not there.
void set_icon(SDL_Window* window) {
    std::string path = shared_folder() + "/../icons/hicolor/64x64/apps/glintorb.png";
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    if (!png_read_rgba(path, 256, width, height, rgba, nullptr)) return;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

bool MonitorWindow::open(const std::string& title, const VisibleScreen& picture,
                         std::string* error) {
    close();
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    int width = 0, height = 0;
    shape_initial_window(usable.w, usable.h, width, height);
    // Hidden until the renderer is made: a renderer that draws through OpenGL (the software
    // one too, whose window surface SDL keeps in a GL texture) needs an OpenGL window, and
    // SDL gets one by destroying the window and making another. Shown before, the first
    // window would appear and vanish, and whoever found it would hold a window that is gone.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
        *error = std::string("cannot open the window: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 160, 120);
    set_icon(window_);
    if (!upload(picture, false)) {
        *error = std::string("cannot show the screen: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_ShowWindow(window_);
    redraw();
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    return true;
}

void MonitorWindow::close() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    texture_width_ = texture_height_ = 0;
}

bool MonitorWindow::upload(const VisibleScreen& picture, bool mode_rows) {
    if (picture.width <= 0 || picture.height <= 0) return true;
    // A mode's texture holds the picture at 4:3 with whole rows repeated (320 x 200 as
    // 320 x 240), the rows a recording repeats too; the renderer only scales it evenly.
    int shown_height = mode_rows ? display_height(picture.width) : picture.height;
    if (shown_height <= 0) shown_height = picture.height;
    if (texture_ == nullptr || texture_width_ != picture.width || texture_height_ != shown_height) {
        if (texture_) SDL_DestroyTexture(texture_);
        // Nearest-neighbour scaling: the hint is read when the texture is made.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     picture.width, shown_height);
        if (texture_ == nullptr) return false;
        texture_width_ = picture.width;
        texture_height_ = shown_height;
    }
    uint8_t rgb[768];
    dac_to_rgb(picture.dac, rgb);
    uint32_t colours[256];
    for (int i = 0; i < 256; i++) {
        colours[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    const size_t width = size_t(picture.width);
    rgb_.resize(width * size_t(shown_height));
    for (int y = 0; y < shown_height; y++) {
        size_t from = size_t(display_source_row(y, picture.height, shown_height)) * width;
        uint32_t* row = &rgb_[size_t(y) * width];
        for (size_t x = 0; x < width; x++) {
            row[x] = from + x < picture.pixels.size() ? colours[picture.pixels[from + x]] : colours[0];
        }
    }
    return SDL_UpdateTexture(texture_, nullptr, rgb_.data(), picture.width * 4) == 0;
}

void MonitorWindow::set_title(const std::string& title) {
    if (is_open()) SDL_SetWindowTitle(window_, title.c_str());
}

void MonitorWindow::show(const VisibleScreen& picture, bool mode_rows) {
    if (!is_open()) return;
    upload(picture, mode_rows);
    redraw();
}

void MonitorWindow::redraw() {
    if (!is_open()) return;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    PixelRect fit = shape_letterbox(width, height);
    SDL_Rect target{fit.x, fit.y, fit.w, fit.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

bool MonitorWindow::picture_fraction(int x, int y, double* fx, double* fy) const {
    if (!is_open()) return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    PixelRect fit = shape_letterbox(width, height);
    if (fit.w <= 0 || fit.h <= 0 || x < fit.x || y < fit.y || x >= fit.x + fit.w || y >= fit.y + fit.h) return false;
    if (fx) *fx = double(x - fit.x) / fit.w;
    if (fy) *fy = double(y - fit.y) / fit.h;
    return true;
}

void MonitorWindow::toggle_fullscreen() {
    if (!is_open()) return;
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw();
}

int MonitorWindow::refresh_rate_hz() const {
    if (!is_open()) return 0;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}
