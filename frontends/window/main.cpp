// glintorb: the program on the emulated PC, its screen in a window and its keys from the
// window's keyboard. The console stays the terminal the program was started from.
//
//   glintorb [--] [PROGRAM ARGUMENTS]
//
// The window and its events live on the process's main thread, the program on a thread of
// its own. Every way out of the program ends on the program thread (exit, or main's status
// passed to exit): the window thread closes the window, lets go of SDL and then waits for the
// process to end, so the program's exit never runs destructors under a thread still at work.
#include <unistd.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "frontends/common/handoff.h"
#include "frontends/common/png_image.h"
#include "frontends/common/program_args.h"
#include "platform/conio.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "frontends/window/refresh.h"
#include "frontends/window/scancodes.h"
#include "frontends/window/shape.h"
#include "frontends/window/window.h"

namespace {

constexpr char WINDOW_USAGE[] =
    "usage: glintorb [--] file.plg [dth] [dphi] [dmi] [scale]\n"
    "Runs glintorb in a window. The mode menu, the messages and the report use this terminal;\n"
    "the keys steer the model while the window has the focus. F12 saves the screen as\n"
    "glintorb-0001.png onwards, Alt+Enter toggles full screen.\n"
    "       glintorb --check-display\n"
    "Ends with status 0 when a display can show the window, else 1 (for scripts).\n"
    "       glintorb --version\n";

constexpr char NO_DISPLAY[] =
    "glintorb: no display found (DISPLAY/WAYLAND_DISPLAY not set or unreachable): run it on a "
    "desktop, under a virtual X server (xvfb-run -a build/bin/glintorb MODEL), or use glintorb-headless\n";

constexpr uint8_t SCAN_ESCAPE = 0x01;
constexpr int KEYBOARD_VECTOR = 9;

// Ends the process from the window thread when the window cannot go on; the program thread
// may be anywhere, so nothing runs after the console is put back.
[[noreturn]] void window_failure(const std::string& why) {
    std::fprintf(stderr, "glintorb: %s\n", why.c_str());
    console_restore();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(1);
}

// The program thread's side: what the machine tells its surroundings.
class WindowSurroundings : public Surroundings {
public:
    WindowSurroundings(MonitorHandoff& handoff, std::atomic<bool>& close_requested)
        : handoff_(handoff), close_requested_(close_requested), window_thread_(std::this_thread::get_id()) {}

    void retrace() override { handoff_.post_frame(); }

    void video_mode_changed(int width, int height) override { handoff_.post_mode(width, height); }

    // A window closed before the keyboard handler was in place sent its Escape to nobody:
    // send it again now that the handler listens (a second press does no harm).
    void interrupt_vector_set(int vector) override {
        if (vector != KEYBOARD_VECTOR || handler_installed_) return;
        handler_installed_ = true;
        if (close_requested_) kbc_send_scan(SCAN_ESCAPE);
    }

    void program_ending(int) override {
        if (std::this_thread::get_id() != window_thread_) handoff_.post_end();
    }

private:
    MonitorHandoff& handoff_;
    std::atomic<bool>& close_requested_;
    std::thread::id window_thread_;
    bool handler_installed_ = false;
};

// The window thread: the monitor, the keyboard and the refresh clock.
class WindowThread {
public:
    WindowThread(MonitorHandoff& handoff, std::atomic<bool>& close_requested, const char* model)
        : handoff_(handoff), close_requested_(close_requested), model_(model) {}

    // Runs until the program ends, then closes the window. SDL itself is left running: the
    // process ends a moment later, which closes the display connection, and SDL_Quit would
    // unload the X libraries first and leave their start-up allocations untraceable to a
    // leak checker.
    void run() {
        using Clock = RefreshClock::Clock;
        for (;;) {
            Clock::time_point now = Clock::now();
            if (now >= clock_.next()) {
                if (refresh()) break;
                clock_.advance(Clock::now());
                continue;
            }
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(clock_.next() - now);
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, int(wait.count()))) {
                handle(event);
                while (SDL_PollEvent(&event)) handle(event);
            }
        }
        window_.close();
    }

private:
    // One refresh of the display: a mode change first, then the frame the program waits on.
    // Answers true when the program is ending.
    bool refresh() {
        MonitorHandoff::Work work = handoff_.pending();
        if (work.mode) {
            change_mode(work.width, work.height);
            handoff_.mode_applied();
        }
        if (work.frame) {
            // The program waits in its retrace until frame_shown: the screen is still.
            if (window_.is_open() && video_visible_screen(shown_)) window_.show(shown_);
            handoff_.frame_shown();
        }
        return work.end;
    }

    void change_mode(int width, int height) {
        held_.clear();
        escape_latched_ = false;
        if (width <= 0 || height <= 0) {
            window_.close();
            return;
        }
        if (!video_visible_screen(shown_)) {
            shown_ = VisibleScreen{};
            shown_.width = width;
            shown_.height = height;
            shown_.pixels.assign(size_t(width) * size_t(height), 0);
        }
        std::string error;
        if (!window_.open(width, shape_window_title(model_, width, height), shown_, &error)) {
            window_failure(error);
        }
        clock_.set_rate(window_.refresh_rate_hz());
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (window_.is_open() && event.key.windowID == window_.id()) key(event.key);
            break;
        case SDL_WINDOWEVENT:
            if (!window_.is_open() || event.window.windowID != window_.id()) break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: release_held(escape_latched_); break;
            case SDL_WINDOWEVENT_CLOSE: request_close(); break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: window_.redraw(); break;
            case SDL_WINDOWEVENT_DISPLAY_CHANGED: clock_.set_rate(window_.refresh_rate_hz()); break;
            default: break;
            }
            break;
        case SDL_QUIT: request_close(); break;
        default: break;
        }
    }

    // A key becomes its scan codes; auto-repeat arrives as further presses. F12 and Alt+Enter
    // belong to the window and reach the PC not at all.
    void key(const SDL_KeyboardEvent& event) {
        SDL_Scancode scancode = event.keysym.scancode;
        bool pressed = event.type == SDL_KEYDOWN;
        if (pressed && scancode == SDL_SCANCODE_F12) {
            if (!event.repeat) save_screen();
            return;
        }
        if (pressed && (event.keysym.mod & KMOD_ALT) &&
            (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
            if (!event.repeat) window_.toggle_fullscreen();
            return;
        }
        Set1Key code = set1_key(scancode);
        if (code.code == 0) return;
        if (pressed) {
            held_.insert(scancode);
            send(code, true);
            return;
        }
        // Only keys whose press went to the PC are released to it; Escape stays held once
        // the window has been closed.
        if (held_.erase(scancode) == 0) return;
        if (escape_latched_ && scancode == SDL_SCANCODE_ESCAPE) {
            held_.insert(scancode);
            return;
        }
        send(code, false);
    }

    void send(Set1Key code, bool pressed) {
        uint8_t bytes[2];
        int count = set1_bytes(code, pressed, bytes);
        for (int i = 0; i < count; i++) kbc_send_scan(bytes[i]);
    }

    void release_held(bool keep_escape) {
        for (auto it = held_.begin(); it != held_.end();) {
            if (keep_escape && *it == SDL_SCANCODE_ESCAPE) {
                ++it;
                continue;
            }
            send(set1_key(*it), false);
            it = held_.erase(it);
        }
    }

    // Closing the window ends the run as Escape does: every other key goes up, Escape goes
    // down and stays down until the program leaves graphics.
    void request_close() {
        if (!window_.is_open()) return;
        close_requested_ = true;
        release_held(true);
        if (held_.insert(SDL_SCANCODE_ESCAPE).second) send(set1_key(SDL_SCANCODE_ESCAPE), true);
        escape_latched_ = true;
    }

    // F12: the picture the window shows, as an indexed PNG in the current folder.
    void save_screen() {
        if (shown_.width <= 0 || shown_.height <= 0) return;
        std::string name = shape_screenshot_name(".");
        std::string error;
        if (name.empty()) {
            std::fputs("glintorb: no screenshot: glintorb-0001.png to glintorb-99999.png all exist\n", stderr);
        } else if (png_write_screen(name, shown_.width, shown_.height, shown_.pixels.data(), shown_.dac,
                                    &error)) {
            std::fprintf(stderr, "glintorb: screen saved as %s\n", name.c_str());
        } else {
            std::fprintf(stderr, "glintorb: no screenshot: %s\n", error.c_str());
        }
    }

    MonitorHandoff& handoff_;
    std::atomic<bool>& close_requested_;
    const char* model_;
    MonitorWindow window_;
    RefreshClock clock_;
    VisibleScreen shown_;              // what the window shows now
    std::set<SDL_Scancode> held_;      // keys whose press went to the PC and no release yet
    bool escape_latched_ = false;      // the window was closed: Escape is held for good
};

}  // namespace

// For builds with LeakSanitizer: libdbus, which SDL starts for the desktop's services, drops
// its last pointer to one block of its own at start-up. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
    int first_program_argument = 1;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(WINDOW_USAGE, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        print_version("glintorb");
        return 0;
    }
    bool check_display = argc == 2 && std::strcmp(argv[1], "--check-display") == 0;
    if (argc > 1 && std::strcmp(argv[1], "--") == 0) first_program_argument = 2;

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // Ctrl+C in the terminal ends the run as usual
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // Only drivers that show a window count as a display: SDL would otherwise settle for its
    // invisible offscreen one. Wayland is tried only where a compositor can be looked for.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fputs(NO_DISPLAY, stderr);
        std::fprintf(stderr, "glintorb: the video system said: %s\n", SDL_GetError());
        return 1;
    }
    if (check_display) return 0;
    SDL_StopTextInput();

    ProgramArguments program(argc, argv, first_program_argument);
    const char* model = program.first();

    // Locals of main that are never destroyed: the process ends on the program thread while
    // this thread waits below.
    MonitorHandoff handoff;
    std::atomic<bool> close_requested{false};
    WindowSurroundings surroundings(handoff, close_requested);
    WindowThread window(handoff, close_requested, model);
    machine_attach(&surroundings);
    std::thread program_thread([&program] {
        std::exit(machine_run(glintorb_main, program.argc(), program.argv()));
    });
    window.run();
    handoff.stopped();
    for (;;) pause();
}
