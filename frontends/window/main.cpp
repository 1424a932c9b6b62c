// glintorb: the program on the emulated PC, its whole screen in a window (the text screen with
// the menu, the messages and the report, and the graphics), steered by the window's keyboard
// and mouse. Started from a terminal, the terminal keeps working as well: the console's text
// appears there too, and a key from either answers the program.
//
//   glintorb [--exit-at-end] [--] [PROGRAM ARGUMENTS]
//
// The window and its events live on the process's main thread, the program on a thread of
// its own. Every way out of the program ends on the program thread (exit, or main's status
// passed to exit): the window thread closes the window, lets go of SDL and then waits for the
// process to end, so the program's exit never runs destructors under a thread still at work.
#include <sys/stat.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "frontends/common/handoff.h"
#include "frontends/common/map_choice.h"
#include "frontends/common/model_import.h"
#include "frontends/common/png_image.h"
#include "frontends/common/start.h"
#include "frontends/common/builtin_font.h"
#include "render/camera.h"
#include "frontends/common/psf_font.h"
#include "frontends/common/shared_files.h"
#include "frontends/common/text_screen.h"
#include "platform/conio.h"
#include "platform/console_output.h"
#include "platform/dpmi.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "render/workers.h"
#include "frontends/window/launch.h"
#include "frontends/common/console_prompt.h"
#include "frontends/common/mouse.h"
#include "frontends/common/recorder.h"
#include "frontends/common/options.h"
#include "frontends/window/refresh.h"
#include "frontends/window/scancodes.h"
#include "frontends/window/shape.h"
#include "frontends/window/window.h"

namespace {

constexpr char USAGE[] =
    "usage: glintorb [--exit-at-end] [--threads N] [--import-option OPT]... [--] MODEL [dth] [dphi] [dmi] [scale]\n"
    "       glintorb --check-display | --help | --version\n"
    "Runs glintorb in a window that shows its whole screen: the mode menu, the messages and the\n"
    "report in text mode, then the model. Keys typed in the window answer the program; from a\n"
    "terminal, the terminal's keys do as well and its text appears there too. The mouse turns\n"
    "the model (drag), zooms (wheel) and toggles the wireframe (right button). F12 saves the\n"
    "screen as glintorb-0001.png onwards; F9 starts and stops recording it as glintorb-0001.mp4\n"
    "onwards (--record-format); Alt+Enter toggles full screen. The model may be a file: URI. Started without a\n"
    "console (standard input neither a terminal nor a pipe, as a desktop starts it), glintorb\n"
    "with no model shows the bundled one, runs beside the model's own env.map or the bundled\n"
    "one when the current folder has none, and keeps the last screen until a key or a close.\n"
    "MODEL is a PLG file, or a model in another format (OBJ, STL, PLY, glTF, 3DS, OFF,\n"
    "Collada, FBX, ...), which glintorb-import turns into a temporary PLG file first.\n";

constexpr char NO_DISPLAY[] =
    "glintorb: no display found (DISPLAY/WAYLAND_DISPLAY not set or unreachable): run it on a "
    "desktop, under a virtual X server (xvfb-run -a build/bin/glintorb MODEL), or use glintorb-headless\n";

constexpr uint8_t SCAN_ESCAPE = 0x01;

// Ends the process from the window thread when the window cannot go on; the program thread
// may be anywhere, so nothing runs after the console is put back.
[[noreturn]] void window_failure(const std::string& why) {
    std::fprintf(console_host_stderr(), "glintorb: %s\n", why.c_str());
    console_restore();
    std::fflush(stdout);
    _exit(1);
}

// Standard input a person or a script types into: a terminal or a pipe. Without either (a
// desktop gives /dev/null or nothing) the window is the only console.
bool console_on_standard_input() {
    if (isatty(STDIN_FILENO)) return true;
    struct stat st {};
    return fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// The program thread's side: what the machine tells its surroundings.
class WindowSurroundings : public Surroundings {
public:
    WindowSurroundings(MonitorHandoff& handoff, std::atomic<bool>& close_requested)
        : handoff_(handoff), close_requested_(close_requested), window_thread_(std::this_thread::get_id()) {}

    void retrace() override { handoff_.post_frame(); }

    void video_mode_changed(int width, int height) override { handoff_.post_mode(width, height); }

    // The keyboard handler goes in as the render loop starts: the mouse counts its gestures
    // in the loop's steps from here. A window closed before the handler was in place sent its
    // Escape to nobody: send it again now that the handler listens (a second press does no harm).
    void interrupt_vector_set(int vector) override {
        if (vector != KEYBOARD_VECTOR || handler_installed_) return;
        handler_installed_ = true;
        {
            std::lock_guard<std::mutex> guard(steps_lock_);
            steps_ = ProgramSteps{dth, dphi, dmi, mi};
            steps_posted_ = true;
        }
        if (close_requested_) kbc_send_scan(SCAN_ESCAPE);
    }

    // Window thread: the loop's steps, once, when it has started since the last call.
    bool take_steps(ProgramSteps& steps) {
        std::lock_guard<std::mutex> guard(steps_lock_);
        if (!steps_posted_) return false;
        steps_posted_ = false;
        steps = steps_;
        return true;
    }

    void program_ending(int) override {
        if (std::this_thread::get_id() != window_thread_) handoff_.post_end();
    }

private:
    MonitorHandoff& handoff_;
    std::atomic<bool>& close_requested_;
    std::thread::id window_thread_;
    bool handler_installed_ = false;
    std::mutex steps_lock_;
    ProgramSteps steps_;
    bool steps_posted_ = false;
};

struct WindowOptions {
    const char* model = nullptr;       // as the title names it
    bool hold_at_end = false;          // keep the last screen until a key or a close
    std::string screenshot_folder = ".";
    const ConsoleFont* font = nullptr;
    MouseSettings mouse;
    std::string record_format = "mp4";   // F9's: the file name's ending
};

// The window thread: the monitor, the keyboard, the mouse and the refresh clock.
class WindowThread {
public:
    WindowThread(MonitorHandoff& handoff, WindowSurroundings& surroundings, std::atomic<bool>& close_requested,
                 const WindowOptions& options)
        : handoff_(handoff), surroundings_(surroundings), close_requested_(close_requested), options_(options),
          mouse_(options.mouse) {}

    // Opens the window on the text screen, then runs until the program ends (and, when it
    // holds the last screen, until a key or a close), then closes the window. SDL itself is
    // left running: the process ends a moment later, which closes the display connection, and
    // SDL_Quit would unload the X libraries first and leave their start-up allocations
    // untraceable to a leak checker.
    void run() {
        text_screen(true);
        std::string error;
        if (!window_.open(TEXT_SCREEN_WIDTH, title(), shown_, &error)) window_failure(error);
        clock_.set_rate(window_.refresh_rate_hz());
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
        stop_recording();
        window_.close();
    }

private:
    std::string title() const {
        if (holding_) return shape_finished_title(options_.model);
        if (graphics_width_ == 0) {
            std::string prompt = console_wait_prompt(console_wait_);
            return shape_window_title(options_.model, VIDEO_TEXT_COLUMNS, VIDEO_TEXT_ROWS) +
                   (prompt.empty() ? "" : " - " + prompt);
        }
        std::string recording =
            recorder_.recording() ? std::filesystem::path(recorder_.path()).filename().string() : "";
        return shape_window_title(options_.model, graphics_width_, graphics_height_, recording);
    }

    // One refresh of the display: a mode change first, then the frame the program waits on,
    // or the text screen as it stands. Answers true when the window is to close.
    bool refresh() {
        if (holding_) return hold_answered_;
        MonitorHandoff::Work work = handoff_.pending();
        if (work.mode) {
            change_mode(work.width, work.height);
            handoff_.mode_applied();
        }
        if (work.frame) {
            // The program waits in its retrace until frame_shown: the screen is still, and the
            // mouse's keys change for its next pass. While a gesture owes frames, the program
            // runs on for up to half a refresh and the last of its frames shows.
            bool have_picture = graphics_width_ > 0 && video_visible_screen(shown_);
            mouse_frame();
            handoff_.frame_shown();
            auto until = RefreshClock::Clock::now() + clock_.period() / 2;
            while (graphics_width_ > 0 && mouse_.backlog()) {
                MonitorHandoff::Work more = handoff_.wait_for_work(until);
                if (!more.frame || more.mode || more.end) break;
                if (video_visible_screen(shown_)) have_picture = true;
                mouse_frame();
                handoff_.frame_shown();
            }
            if (have_picture) {
                window_.show(shown_, true);
                if (recorder_.recording()) record(clock_.count());
            }
        }
        if (graphics_width_ > 0) {
            MouseKeys::Bytes bytes;
            mouse_.refresh(bytes);
            send_bytes(bytes);
        }
        if (graphics_width_ == 0) {
            text_screen(false);
            prompt();
        }
        if (!work.end) return false;
        if (!options_.hold_at_end || close_requested_) return true;
        // The run is over: the last screen stays, and says so, until a key or a close.
        holding_ = true;
        release_held(false);
        if (graphics_width_ == 0) text_screen(true);
        window_.set_title(title());
        return false;
    }

    void change_mode(int width, int height) {
        stop_recording();
        held_.clear();
        escape_latched_ = false;
        MouseKeys::Bytes bytes;
        mouse_.release_all(bytes);
        send_bytes(bytes);
        graphics_width_ = width > 0 && height > 0 ? width : 0;
        console_wait_ = ConsoleWait::none;
        graphics_height_ = graphics_width_ > 0 ? height : 0;
        if (graphics_width_ == 0) {
            text_since_ = std::chrono::steady_clock::now();
            text_screen(true);
            window_.fit_mode(TEXT_SCREEN_WIDTH);
        } else {
            if (!video_visible_screen(shown_)) {
                shown_ = VisibleScreen{};
                shown_.width = width;
                shown_.height = height;
                shown_.pixels.assign(size_t(width) * size_t(height), 0);
            }
            window_.fit_mode(width);
        }
        window_.set_title(title());
        window_.show(shown_, graphics_width_ > 0);
        clock_.set_rate(window_.refresh_rate_hz());
    }

    // The text screen into shown_, and into the window when it changed or the cursor blinked
    // (or `always`). Outside text mode it leaves shown_ alone.
    void text_screen(bool always) {
        auto elapsed = std::chrono::steady_clock::now() - text_since_;
        uint64_t elapsed_ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        if (text_view_.refresh(elapsed_ms, !holding_, always, *options_.font, shown_)) window_.show(shown_);
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (window_.is_open() && event.key.windowID == window_.id()) key(event.key);
            break;
        case SDL_MOUSEMOTION:
            if (graphics_width_ > 0 && !holding_ && event.motion.windowID == window_.id()) {
                mouse_.motion(event.motion.xrel, event.motion.yrel);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID != window_.id()) break;
            if (holding_) {
                if (event.type == SDL_MOUSEBUTTONDOWN) hold_answered_ = true;
            } else if (graphics_width_ > 0) {
                MouseButton which = event.button.button == SDL_BUTTON_LEFT    ? MouseButton::left
                                    : event.button.button == SDL_BUTTON_RIGHT ? MouseButton::right
                                                                              : MouseButton::other;
                mouse_.button(which, event.type == SDL_MOUSEBUTTONDOWN);
            } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
                text_click(event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (graphics_width_ > 0 && !holding_ && event.wheel.windowID == window_.id()) {
                float notches = event.wheel.preciseY;
                mouse_.wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
            }
            break;
        case SDL_WINDOWEVENT:
            if (!window_.is_open() || event.window.windowID != window_.id()) break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST: release_held(escape_latched_); break;
            case SDL_WINDOWEVENT_LEAVE: mouse_.button(MouseButton::left, false); break;   // the drag ends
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

    // A key becomes its scan codes; auto-repeat arrives as further presses. F12, F9 and
    // Alt+Enter belong to the window and reach the PC not at all. While the last screen is
    // held, a key closes the window.
    void key(const SDL_KeyboardEvent& event) {
        SDL_Scancode scancode = event.keysym.scancode;
        bool pressed = event.type == SDL_KEYDOWN;
        if (pressed && scancode == SDL_SCANCODE_F12) {
            if (!event.repeat) save_screen();
            return;
        }
        if (pressed && scancode == SDL_SCANCODE_F9) {
            if (!event.repeat) toggle_recording();
            return;
        }
        if (pressed && (event.keysym.mod & KMOD_ALT) &&
            (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
            if (!event.repeat) window_.toggle_fullscreen();
            return;
        }
        if (holding_) {
            if (pressed && !event.repeat) hold_answered_ = true;
            return;
        }
        // Letters by the layout's character, so the key labelled W toggles the wireframe.
        if (pressed) {
            Set1Key code = set1_key_by_label(set1_key(scancode), uint32_t(event.keysym.sym));
            if (code.code == 0) return;
            held_.emplace(scancode, code);   // a repeat keeps the key of the first press
            send(held_.at(scancode), true);
            return;
        }
        // Only keys whose press went to the PC are released to it, as the key they went as;
        // Escape stays held once the window has been closed.
        auto it = held_.find(scancode);
        if (it == held_.end()) return;
        if (escape_latched_ && scancode == SDL_SCANCODE_ESCAPE) return;
        send(it->second, false);
        held_.erase(it);
    }

    void send(Set1Key code, bool pressed) {
        uint8_t bytes[2];
        int count = set1_bytes(code, pressed, bytes);
        for (int i = 0; i < count; i++) kbc_send_scan(bytes[i]);
    }

    void send_bytes(const MouseKeys::Bytes& bytes) {
        for (uint8_t byte : bytes) kbc_send_scan(byte);
    }

    // At a presentation of the program, while it waits in its retrace: the mouse's keys for
    // its next pass (the loop's steps first, once it has started).
    void mouse_frame() {
        if (graphics_width_ == 0) return;
        ProgramSteps steps;
        if (surroundings_.take_steps(steps)) mouse_.loop_started(steps);
        MouseKeys::Bytes bytes;
        mouse_.frame(bytes);
        send_bytes(bytes);
    }

    // In text mode, at a refresh: the title names what the console waits for.
    void prompt() {
        TextScreen screen;
        if (!video_text_screen(screen)) return;
        ConsoleWait wait = console_wait_of(screen, console_key_awaited());
        if (wait == console_wait_ || holding_) return;
        console_wait_ = wait;
        window_.set_title(title());
    }

    // A click on the text screen answers a wait for a key: a mode's digit on its menu line,
    // Enter anywhere else. The key goes through the keyboard as a typed key would.
    void text_click(int x, int y) {
        TextScreen screen;
        double row = 0;
        if (!window_.picture_fraction(x, y, nullptr, &row) || !video_text_screen(screen)) return;
        Set1Key key = console_click_key(screen, console_wait_of(screen, console_key_awaited()),
                                        int(row * VIDEO_TEXT_ROWS));
        send(key, true);
        send(key, false);
    }

    void release_held(bool keep_escape) {
        for (auto it = held_.begin(); it != held_.end();) {
            if (keep_escape && it->first == SDL_SCANCODE_ESCAPE) {
                ++it;
                continue;
            }
            send(it->second, false);
            it = held_.erase(it);
        }
        MouseKeys::Bytes bytes;
        mouse_.release_all(bytes);
        send_bytes(bytes);
    }

    // Closing the window ends the run: a wait for a console key ends the program with status
    // 0, and in the render loop as Escape does: every other key goes up, Escape goes down and
    // stays down until the program leaves graphics. While the last screen is held, it closes.
    void request_close() {
        if (!window_.is_open()) return;
        if (holding_) {
            hold_answered_ = true;
            return;
        }
        if (close_requested_) return;
        close_requested_ = true;
        console_keyboard_closed();
        release_held(true);
        if (held_.emplace(SDL_SCANCODE_ESCAPE, set1_key(SDL_SCANCODE_ESCAPE)).second) {
            send(set1_key(SDL_SCANCODE_ESCAPE), true);
        }
        escape_latched_ = true;
    }

    // F12: the picture the window shows, as an indexed PNG in the folder glintorb started in.
    void save_screen() {
        if (shown_.width <= 0 || shown_.height <= 0) return;
        const std::string folder = map_output_path(options_.screenshot_folder);
        std::string name = shape_numbered_name(folder, "png");
        std::string error;
        FILE* messages = console_host_stderr();
        if (name.empty()) {
            std::fputs("glintorb: no screenshot: glintorb-0001.png to glintorb-99999.png all exist\n", messages);
            return;
        }
        std::string path = folder == "." ? name : folder + "/" + name;
        if (png_write_screen(path, shown_.width, shown_.height, shown_.pixels.data(), shown_.dac, &error)) {
            std::fprintf(messages, "glintorb: screen saved as %s\n", path.c_str());
        } else {
            std::fprintf(messages, "glintorb: no screenshot: %s\n", error.c_str());
        }
    }

    // F9: starts recording the model's screen as glintorb-NNNN.mp4 (or the format chosen) in
    // the folder glintorb started in, or ends the recording under way. Frames are timed by the
    // display's refreshes. A build that cannot write the format says so instead.
    void toggle_recording() {
        FILE* messages = console_host_stderr();
        if (recorder_.recording()) {
            stop_recording();
            return;
        }
        if (!window_.is_open() || holding_) return;
        if (std::string missing = recording_unavailable("." + options_.record_format); !missing.empty()) {
            std::fprintf(messages, "glintorb: F9: %s\n", missing.c_str());
            return;
        }
        if (graphics_width_ == 0) {
            std::fputs("glintorb: F9 records the model's screen: press it once the model shows\n", messages);
            return;
        }
        const char* format = options_.record_format.c_str();
        const std::string folder = map_output_path(options_.screenshot_folder);
        std::string name = shape_numbered_name(folder, format);
        if (name.empty()) {
            std::fprintf(messages, "glintorb: no recording: glintorb-0001.%s to glintorb-99999.%s all exist\n", format,
                         format);
            return;
        }
        std::string path = folder == "." ? name : folder + "/" + name;
        Recorder::Options options;
        options.presentations_per_second = clock_.rate_hz();
        std::string error;
        if (!recorder_.start(path, options, &error)) {
            std::fprintf(messages, "glintorb: no recording: %s\n", error.c_str());
            return;
        }
        std::fprintf(messages, "glintorb: recording to %s (F9 stops)\n", path.c_str());
        // The picture on screen now, shown since the last refresh, opens the recording.
        record(clock_.count() > 0 ? clock_.count() - 1 : 0);
        window_.set_title(title());
    }

    void record(uint64_t refresh) {
        std::string error;
        if (!recorder_.add(refresh, shown_, &error)) {
            std::fprintf(console_host_stderr(), "glintorb: recording stopped: %s\n", error.c_str());
            recorder_.abandon();
            window_.set_title(title());
        }
    }

    // Ends the recording under way, if any: its last frame lasts until now.
    void stop_recording() {
        if (!recorder_.recording()) return;
        std::string error;
        FILE* messages = console_host_stderr();
        if (recorder_.finish(clock_.count(), &error)) {
            std::fprintf(messages, "glintorb: recording saved as %s (%d frames)\n", recorder_.path().c_str(),
                         recorder_.frames());
        } else {
            std::fprintf(messages, "glintorb: recording not saved: %s\n", error.c_str());
        }
        if (window_.is_open()) window_.set_title(title());
    }

    MonitorHandoff& handoff_;
    WindowSurroundings& surroundings_;
    std::atomic<bool>& close_requested_;
    const WindowOptions& options_;
    MonitorWindow window_;
    RefreshClock clock_;
    MouseKeys mouse_;
    VisibleScreen shown_;              // what the window shows now
    int graphics_width_ = 0;           // 0 in text mode
    int graphics_height_ = 0;
    TextScreenView text_view_;         // the text screen as last drawn
    std::chrono::steady_clock::time_point text_since_ = std::chrono::steady_clock::now();
    Recorder recorder_;                // F9's recording
    std::map<SDL_Scancode, Set1Key> held_;   // keys whose press went to the PC, as what, and no release yet
    ConsoleWait console_wait_ = ConsoleWait::none;   // what the title says is awaited
    bool escape_latched_ = false;      // the window was closed: Escape is held for good
    bool holding_ = false;             // the run is over; the last screen stays
    bool hold_answered_ = false;       // ...until this: a key, a click or a close
};

}  // namespace

// For builds with LeakSanitizer: libdbus, which SDL starts for the desktop's services, drops
// its last pointer to one block of its own at start-up. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// The window's part of the start (frontends/common/start.h): SDL and the launch plan, the
// console on the window's text screen, and the program on a thread of its own beside the
// window's.
class WindowFrontEnd : public FrontEnd {
public:
    bool exit_at_end = false;
    bool check_display = false;
    std::string record_format;   // --record-format; empty: MP4 where this build writes it, else GIF

    int prepare(std::vector<std::string>& arguments) override {
        // Titles are UTF-8 ("choose a mode: 1–5 or click"): X takes them in the locale's
        // character set, so the character set is UTF-8 even where the environment names none.
        std::setlocale(LC_CTYPE, "C.UTF-8");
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

        // What the program is given: the model as the program can open it, in the folder it
        // is to run in.
        bool console = console_on_standard_input();
        std::error_code no_folder;
        std::string here = std::filesystem::current_path(no_folder).string();
        plan_ = launch_plan(arguments, console, no_folder ? "." : here, shared_folder());
        if (!plan_.error.empty()) {
            std::fprintf(stderr, "glintorb: %s\n", plan_.error.c_str());
            return 1;
        }
        if (!plan_.folder.empty() && chdir(plan_.folder.c_str()) != 0) {
            std::fprintf(stderr, "glintorb: cannot change to %s: %s\n", plan_.folder.c_str(), std::strerror(errno));
        }
        arguments = plan_.arguments;

        // The built-in font; the console font's file only in a build that has none.
        std::string builtin_error, font_error;
        if (!builtin_font(font_, &builtin_error) && !psf_font_load(PSF_CONSOLE_FONT, font_, &font_error)) {
            std::fprintf(stderr, "glintorb: no console font (%s; %s): the text screen shows no characters\n",
                         builtin_error.c_str(), font_error.c_str());
        }
        options_.model = plan_.title_model.empty() ? nullptr : plan_.title_model.c_str();
        options_.hold_at_end = !console && !exit_at_end;
        options_.screenshot_folder = plan_.screenshot_folder;
        options_.font = &font_;
        if (!record_format.empty()) {
            options_.record_format = record_format;
        } else if (!recording_unavailable(".mp4").empty()) {
            options_.record_format = "gif";
        }
        workers_set_paced(true);   // the program waits for the display's refresh at every frame
        return START_GO_ON;
    }

    void console() override {
        console_output_to_screen();
        console_keyboard_attached();
    }

    Surroundings& surroundings() override { return surroundings_; }

    // Never returns: the process ends on the program thread (exit, or main's status passed to
    // exit) while this thread waits, so nothing here is destroyed under a thread at work.
    int run(ProgramArguments& program) override {
        WindowThread window(handoff_, surroundings_, close_requested_, options_);
        std::thread program_thread([&program] {
            std::exit(machine_run(glintorb_main, program.argc(), program.argv()));
        });
        window.run();
        handoff_.stopped();
        for (;;) pause();
    }

private:
    LaunchPlan plan_;
    ConsoleFont font_;
    WindowOptions options_;
    MonitorHandoff handoff_;
    std::atomic<bool> close_requested_{false};
    WindowSurroundings surroundings_{handoff_, close_requested_};
};

}  // namespace

int main(int argc, char** argv) {
    // Locals of main: once the program runs, main never returns (WindowFrontEnd::run).
    WindowFrontEnd window;
    ModelImport model_import;
    ChosenMap chosen_map("glintorb");
    StartPlan plan{{"glintorb",
                    USAGE,
                    {{{"--exit-at-end"}, "", "end as soon as the program does, in every case (for scripts)",
                      option_set(window.exit_at_end)},
                     {{"--check-display"}, "", "end with status 0 when a display can show the window, else 1\n"
                                               "(for scripts)",
                      option_set(window.check_display)},
                     {{"--record-format"}, "FORMAT",
                      "what F9 records: mp4 (H.264, the default), webm (VP9) or gif",
                      [&window](const std::string& format) {
                          if (format != "mp4" && format != "webm" && format != "gif") {
                              return std::string("--record-format takes mp4, webm or gif");
                          }
                          std::string missing = recording_unavailable("." + format);
                          if (!missing.empty()) return "--record-format " + format + ": " + missing;
                          window.record_format = format;
                          return std::string();
                      }}},
                    ""},
                   &model_import, &chosen_map};
    return front_end_start(argc, argv, std::move(plan), window);
}
