// glintorb in a web page: the program on the emulated PC, its screen on the page's canvas (the
// text screen too) and its keys from the page's keyboard. The console's text is also kept whole
// under the page's controls.
//
//   main [--unpaced] [--drag-degrees DEG] [--zoom-step PERCENT] [--threads N] [--]
//        [PROGRAM ARGUMENTS]     (the page passes these)
//
// The program runs on a thread of its own (main itself is moved off the page's thread); the
// page's thread plays the monitor and the keyboard: at every animation frame it draws the
// picture of the latest presentation, or the text screen in text mode, and it turns the page's
// key events into scan codes. The mouse's and touch's gestures become keys at the program's
// presentations, on its own thread, as the window's do while the program waits for it.
// They meet in WebMonitor below. The functions under `extern "C"` are what the page's script
// calls, all on the page's thread.
#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "frontends/common/png_image.h"
#include "frontends/common/console_prompt.h"
#include "frontends/common/start.h"
#include "frontends/common/builtin_font.h"
#include "frontends/common/mouse.h"
#include "frontends/common/set1_keys.h"
#include "frontends/common/text_screen.h"
#include "platform/conio.h"
#include "platform/console_output.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "driver/driver.h"
#include "render/camera.h"
#include "render/workers.h"

namespace {

void send_bytes(const MouseKeys::Bytes& bytes) {
    for (uint8_t byte : bytes) kbc_send_scan(byte);
}

// The program thread's presentations and the page's animation frames. At each presentation
// the program brings its copy of the visible screen up to date when the page has asked for a
// new picture since the last one (copying it only when it differs); paced, it first waits for
// that request, so it presents once per animation frame as it would once per refresh of a
// monitor. The mouse's keys for the next pass are sent there too, while the program waits;
// while a gesture owes frames the program runs on without waiting, bringing its copy up to
// date at each frame, and the page shows the last at its animation frame.
class WebMonitor : public Surroundings {
public:
    void set_paced(bool paced) { paced_ = paced; }
    // Before the program starts.
    void set_mouse(MouseSettings settings) { mouse_ = MouseKeys(settings); }

    void retrace() override {
        std::unique_lock<std::mutex> guard(lock_);
        ++presentations_;
        MouseKeys::Bytes bytes;
        mouse_.frame(bytes);
        send_bytes(bytes);
        bool catching_up = mouse_.backlog();
        if (paced_ && !catching_up) wanted_.wait(guard, [this] { return page_wants_ || ending_; });
        if (!page_wants_ && !catching_up) return;
        bool changed = false;
        if (!video_visible_screen_update(latest_, &changed)) {
            changed = latest_.width != 0;
            latest_ = VisibleScreen{};
        }
        picture_changed_ = picture_changed_ || changed;
        page_wants_ = false;
    }

    // The keyboard handler goes in as the render loop starts: the mouse counts from the
    // loop's steps. Program thread.
    void interrupt_vector_set(int vector) override {
        if (vector != KEYBOARD_VECTOR || handler_installed_) return;
        handler_installed_ = true;
        std::lock_guard<std::mutex> guard(lock_);
        mouse_.loop_started(ProgramSteps{dth, dphi, dmi, mi});
    }

    // Page thread: `step` on the mouse, its keys sent at once.
    template <typename Step>
    void with_mouse(Step step) {
        std::lock_guard<std::mutex> guard(lock_);
        MouseKeys::Bytes bytes;
        step(mouse_, bytes);
        send_bytes(bytes);
    }

    void video_mode_changed(int width, int height) override {
        std::lock_guard<std::mutex> guard(lock_);
        text_mode_ = width <= 0 || height <= 0;
        if (text_mode_) {
            latest_ = VisibleScreen{};
            picture_changed_ = true;
        }
    }

    // On the page's thread, after the program thread has stopped.
    void program_ending(int status) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ending_ = true;
        }
        wanted_.notify_all();
        // The last screen (the report, or the program's message) stays on the canvas.
        EM_ASM({ Module.glintorbLastPicture(); });
        MAIN_THREAD_ASYNC_EM_ASM({ Module.glintorbEnded($0); }, status);
    }

    // Page thread, at an animation frame: copies the latest picture presented (an empty one in
    // text mode) into `shown` when it changed since the last call, and answers whether it did.
    // A still picture is not copied again.
    bool take_picture(VisibleScreen& shown) {
        std::lock_guard<std::mutex> guard(lock_);
        if (!picture_changed_) return false;
        shown = latest_;
        picture_changed_ = false;
        return true;
    }

    // Page thread, at the end of an animation frame: asks for the next picture, which lets a
    // paced program go on from its retrace.
    void want_next() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            page_wants_ = true;
        }
        wanted_.notify_all();
    }

    bool text_mode() {
        std::lock_guard<std::mutex> guard(lock_);
        return text_mode_;
    }

    uint32_t presentations() {
        std::lock_guard<std::mutex> guard(lock_);
        return presentations_;
    }

private:
    static constexpr int KEYBOARD_VECTOR = 9;

    std::mutex lock_;
    std::condition_variable wanted_;
    MouseKeys mouse_;             // the mouse and the touch gestures as keys
    bool handler_installed_ = false;
    bool paced_ = true;
    bool page_wants_ = false;     // the page drew the previous picture and wants a new one
    bool picture_changed_ = false;   // latest_ differs from the picture the page took last
    bool text_mode_ = true;
    bool ending_ = false;
    uint32_t presentations_ = 0;
    VisibleScreen latest_;        // the last picture presented, kept to compare the next with
};

WebMonitor monitor;

// The page's side, touched only on the page's thread.
VisibleScreen shown;              // the program's latest picture taken (0 x 0 in text mode)
uint8_t shown_palette[768];       // its DAC colours as 8-bit values
VisibleScreen text_picture;       // the text screen as last drawn
TextScreenView text_view;
bool showing_text = false;        // the canvas shows the text screen
double text_since_ms = 0;         // when it appeared
ConsoleFont console_font;         // the built-in font, read at the first animation frame
bool console_font_read = false;
std::vector<uint32_t> canvas_rgba;   // what the canvas shows: 8-bit red, green, blue, alpha
int canvas_width = 0, canvas_height = 0;
std::map<std::string, Set1Key> held;   // keys whose press went to the PC (by KeyboardEvent.code), as what
bool graphics_shown = false;      // the canvas shows the program's pictures
std::string prompt;               // what the status line says the console waits for

const ConsoleFont& font() {
    if (!console_font_read) {
        console_font_read = true;
        std::string error;
        if (!builtin_font(console_font, &error)) {
            EM_ASM({ console.warn('glintorb page: no console font (' + UTF8ToString($0) + '): the text screen shows no characters'); },
                   error.c_str());
        }
    }
    return console_font;
}

// `picture` through its DAC into canvas_rgba.
void to_canvas(const VisibleScreen& picture, uint8_t palette[768]) {
    uint32_t colours[256];
    dac_to_rgb(picture.dac, palette);
    for (int i = 0; i < 256; i++) {
        // Canvas pixels are bytes red, green, blue, alpha; little-endian words.
        colours[i] = 0xFF000000u | uint32_t(palette[3 * i + 2]) << 16 | uint32_t(palette[3 * i + 1]) << 8 |
                     palette[3 * i];
    }
    canvas_width = picture.width;
    canvas_height = picture.height;
    size_t count = size_t(canvas_width) * size_t(canvas_height);
    canvas_rgba.resize(count);
    for (size_t i = 0; i < count && i < picture.pixels.size(); i++) canvas_rgba[i] = colours[picture.pixels[i]];
}

void release_mouse() {
    monitor.with_mouse([](MouseKeys& mouse, MouseKeys::Bytes& bytes) { mouse.release_all(bytes); });
}

// The console's wait now, by the text screen; none outside text mode.
ConsoleWait console_wait() {
    TextScreen screen;
    if (!monitor.text_mode() || !video_text_screen(screen)) return ConsoleWait::none;
    return console_wait_of(screen, console_key_awaited());
}

void send(Set1Key key, bool pressed) {
    uint8_t bytes[2];
    int count = set1_bytes(key, pressed, bytes);
    for (int i = 0; i < count; i++) kbc_send_scan(bytes[i]);
}

}  // namespace

extern "C" {

// A key went down or up on the page: `code` is the key's physical name (KeyboardEvent.code),
// `name` what it types (KeyboardEvent.key): letters go by it, so the key labelled W is W on
// any layout. Repeats of a held key arrive as further presses of what it first pressed.
EMSCRIPTEN_KEEPALIVE void web_key(const char* code, const char* name, int pressed) {
    std::string_view label = name;
    if (pressed) {
        Set1Key key = set1_key_by_label(set1_key_of_dom(code), label.size() == 1 ? uint8_t(label[0]) : 0);
        if (key.code == 0) return;
        send(held.emplace(code, key).first->second, true);
        return;
    }
    auto it = held.find(code);
    if (it == held.end()) return;
    send(it->second, false);
    held.erase(it);
}

// The page lost the focus: every held key goes up, since its release will go elsewhere, and
// so does every key the mouse holds.
EMSCRIPTEN_KEEPALIVE void web_release_keys() {
    for (const auto& [code, key] : held) send(key, false);
    held.clear();
    release_mouse();
}

// The mouse on the canvas (and the page's touch gestures, played as the mouse): a button
// (`which` as MouseEvent.button: 0 left, 2 right) going down or up, motion in CSS pixels at
// `now_ms`, wheel notches (positive away from the user). They reach the PC only while the
// program's pictures show.
EMSCRIPTEN_KEEPALIVE void web_mouse_button(int which, int pressed) {
    if (!graphics_shown) return;
    MouseButton button = which == 0 ? MouseButton::left : which == 2 ? MouseButton::right : MouseButton::other;
    monitor.with_mouse([&](MouseKeys& mouse, MouseKeys::Bytes&) { mouse.button(button, pressed != 0); });
}

// Motion in CSS pixels.
EMSCRIPTEN_KEEPALIVE void web_mouse_motion(double dx, double dy) {
    if (graphics_shown) monitor.with_mouse([&](MouseKeys& mouse, MouseKeys::Bytes&) { mouse.motion(dx, dy); });
}

// Notches, positive away from the user; fractions add up.
EMSCRIPTEN_KEEPALIVE void web_mouse_wheel(double notches) {
    if (graphics_shown) monitor.with_mouse([&](MouseKeys& mouse, MouseKeys::Bytes&) { mouse.wheel(notches); });
}

// Two fingers moved apart (positive) or together by `px` CSS pixels.
EMSCRIPTEN_KEEPALIVE void web_pinch(double px) {
    if (graphics_shown) monitor.with_mouse([&](MouseKeys& mouse, MouseKeys::Bytes&) { mouse.pinch(px); });
}

// The touch bar's Wireframe (W for one pass) and End (Escape until the program leaves
// graphics), timed by the program's presentations as the right button is.
EMSCRIPTEN_KEEPALIVE void web_toggle_wireframe() {
    if (graphics_shown) monitor.with_mouse([](MouseKeys& mouse, MouseKeys::Bytes&) { mouse.toggle_wireframe(); });
}

EMSCRIPTEN_KEEPALIVE void web_end_run() {
    if (graphics_shown) monitor.with_mouse([](MouseKeys& mouse, MouseKeys::Bytes&) { mouse.end_run(); });
}

// A click or a tap on the text screen at (fx, fy), fractions of the canvas from its top left:
// a mode's digit on its menu line while the menu waits, Enter at any other wait, nothing while
// the program is busy. The key goes through the keyboard as a typed one would.
EMSCRIPTEN_KEEPALIVE void web_text_click(double fx, double fy) {
    TextScreen screen;
    if (fx < 0 || fx >= 1 || fy < 0 || fy >= 1 || !monitor.text_mode() || !video_text_screen(screen)) return;
    Set1Key key = console_click_key(screen, console_wait_of(screen, console_key_awaited()), int(fy * VIDEO_TEXT_ROWS));
    send(key, true);
    send(key, false);
}

// What the page is waiting for: 0 nothing (the program is busy), 1 the mode menu's digit, 2
// any key, 3 the program draws (its keys and gestures steer it). The status line's text in
// web_prompt().
EMSCRIPTEN_KEEPALIVE int web_awaited() {
    if (graphics_shown) return 3;
    ConsoleWait wait = console_wait();
    prompt = console_wait_prompt(wait);
    return wait == ConsoleWait::mode ? 1 : wait == ConsoleWait::key ? 2 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* web_prompt() { return prompt.c_str(); }

// A character typed at the console directly (the menu key the page types for the person).
EMSCRIPTEN_KEEPALIVE void web_type(int character) { console_type_ahead(uint8_t(character), 0); }

// At an animation frame (`now_ms` on the page's clock): 1 when the canvas must show a new
// picture (web_canvas_width x web_canvas_height pixels at web_canvas_rgba), else 0. In text
// mode that is the text screen, whenever it or its cursor changed; the cursor is left out once
// the program has `ended`.
EMSCRIPTEN_KEEPALIVE int web_animation_frame(double now_ms, int ended) {
    bool changed = monitor.take_picture(shown);
    int drawn = 0;
    if (monitor.text_mode()) {
        if (graphics_shown) release_mouse();
        graphics_shown = false;
        bool appeared = !showing_text;
        if (appeared) text_since_ms = now_ms;
        uint64_t elapsed_ms = uint64_t(now_ms > text_since_ms ? now_ms - text_since_ms : 0);
        if (text_view.refresh(elapsed_ms, !ended, appeared || ended, font(), text_picture)) {
            uint8_t text_palette[768];
            to_canvas(text_picture, text_palette);
            drawn = 1;
        }
        showing_text = true;
    } else {
        showing_text = false;
        graphics_shown = true;
        // A W the right button pressed at a presentation goes up a refresh later.
        monitor.with_mouse([](MouseKeys& mouse, MouseKeys::Bytes& bytes) { mouse.refresh(bytes); });
        if (changed) {
            to_canvas(shown, shown_palette);
            drawn = 1;
        }
    }
    monitor.want_next();
    return drawn;
}

EMSCRIPTEN_KEEPALIVE int web_canvas_width() { return canvas_width; }
EMSCRIPTEN_KEEPALIVE int web_canvas_height() { return canvas_height; }
EMSCRIPTEN_KEEPALIVE const uint32_t* web_canvas_rgba() { return canvas_rgba.data(); }
EMSCRIPTEN_KEEPALIVE int web_width() { return shown.width; }
EMSCRIPTEN_KEEPALIVE int web_height() { return shown.height; }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_pixels() { return shown.pixels.data(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_palette() { return shown_palette; }
EMSCRIPTEN_KEEPALIVE uint32_t web_presentations() { return monitor.presentations(); }
EMSCRIPTEN_KEEPALIVE uint32_t web_threads() { return workers_count(); }

}  // extern "C"

namespace {

// The page's part of the start (frontends/common/start.h): the monitor paced as the options
// say, the console on the text screen and the canvas as the monitor.
class WebFrontEnd : public FrontEnd {
public:
    bool unpaced = false;
    MouseSettings mouse;

    int prepare(std::vector<std::string>&) override {
        monitor.set_paced(!unpaced);
        monitor.set_mouse(mouse);
        workers_set_paced(!unpaced);
        return START_GO_ON;
    }
    void console() override { console_output_to_screen(); }
    Surroundings& surroundings() override { return monitor; }
};

}  // namespace

// On the program's thread. The page passes its own options first, then the program's.
//
// Without --threads the program draws with up to one thread per core the browser reports,
// as everywhere: the page sizes its runtime's pool of threads for them (page.js).
int main(int argc, char** argv) {
    WebFrontEnd page;
    std::vector<Option> rows = {{{"--unpaced"}, "", "present as fast as the program draws, not once per animation frame",
                                 option_set(page.unpaced)}};
    for (Option& row : mouse_options(page.mouse)) rows.push_back(std::move(row));
    StartPlan plan{{"glintorb",
                    "usage: main [--unpaced] [--drag-degrees DEG] [--zoom-step PERCENT] [--threads N] [--]\n"
                    "            [PROGRAM ARGUMENTS]   (the page passes these)\n",
                    std::move(rows), ""}};
    return front_end_start(argc, argv, std::move(plan), page);
}
