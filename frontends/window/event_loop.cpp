// The window thread's loop: refreshes, the monitor, and the events handed on.
#include "frontends/window/event_loop.h"

#include <unistd.h>

#include <cstdio>

#include "platform/conio.h"
#include "platform/console_output.h"
#include "platform/video.h"
#include "frontends/window/shape.h"

namespace {

// Ends the process from the window thread when the window cannot go on; the program thread
// may be anywhere, so nothing runs after the console is put back.
[[noreturn]] void window_failure(const std::string& why) {
    std::fprintf(console_host_stderr(), "glintorb: %s\n", why.c_str());
    console_restore();
    std::fflush(stdout);
    _exit(1);
}

}  // namespace

void WindowThread::run() {
    text_screen(true);
    std::string error;
    if (!window_.open(title(), shown_, &error)) window_failure(error);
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

std::string WindowThread::title() const {
    std::string said = notice_.empty() ? "" : " - " + notice_;
    if (holding_) return shape_finished_title(options_.model) + said;
    if (graphics_width_ == 0) {
        std::string prompt = console_wait_prompt(console_wait_);
        return shape_window_title(options_.model, VIDEO_TEXT_COLUMNS, VIDEO_TEXT_ROWS) +
               (prompt.empty() ? "" : " - " + prompt) + said;
    }
    return shape_window_title(options_.model, graphics_width_, graphics_height_, capture_.recording_name()) + said;
}

// What F12 or F9 last wrote stays in the title for two seconds.
void WindowThread::notice() {
    constexpr auto NOTICE_SHOWN = std::chrono::seconds(2);
    std::string said = capture_.take_notice();
    auto now = std::chrono::steady_clock::now();
    if (!said.empty()) {
        notice_ = said;
        notice_until_ = now + NOTICE_SHOWN;
    } else if (notice_.empty() || now < notice_until_) {
        return;
    } else {
        notice_.clear();
    }
    if (window_.is_open()) window_.set_title(title());
}

// One refresh of the display: a mode change first, then the frame the program waits on, or
// the text screen as it stands. Answers true when the window is to close.
bool WindowThread::refresh() {
    notice();
    if (holding_) return hold_answered_;
    MonitorHandoff::Work work = handoff_.pending();
    if (work.mode) {
        change_mode(work.width, work.height);
        handoff_.mode_applied();
    }
    bool graphics = graphics_width_ > 0;
    if (work.frame) {
        // The program waits in its retrace until frame_shown: the screen is still, and the
        // mouse's keys change for its next pass. While a gesture owes frames, the program runs
        // on for up to half a refresh and the last of its frames shows. A picture the same as
        // the one shown is neither converted nor uploaded again: the window shows it already
        // (a resize or an expose redraws it from the texture).
        bool changed = false;
        bool have_picture = graphics && video_visible_screen_update(shown_, &changed);
        if (graphics) input_.frame();
        handoff_.frame_shown();
        auto until = RefreshClock::Clock::now() + clock_.period() / 2;
        while (graphics && input_.backlog()) {
            MonitorHandoff::Work more = handoff_.wait_for_work(until);
            if (!more.frame || more.mode || more.end) break;
            bool more_changed = false;
            if (video_visible_screen_update(shown_, &more_changed)) {
                have_picture = true;
                changed = changed || more_changed;
            }
            input_.frame();
            handoff_.frame_shown();
        }
        if (have_picture) {
            if (changed) window_.show(shown_, true);
            if (capture_.recording()) record();
        }
    }
    if (graphics) {
        input_.refresh();
    } else {
        text_screen(false);
        prompt();
    }
    if (!work.end) return false;
    if (!options_.hold_at_end || close_requested_) return true;
    // The run is over: the last screen stays, and says so, until a key or a close.
    holding_ = true;
    input_.release_held(false);
    if (graphics_width_ == 0) text_screen(true);
    window_.set_title(title());
    return false;
}

void WindowThread::change_mode(int width, int height) {
    stop_recording();
    input_.mode_changed();
    graphics_width_ = width > 0 && height > 0 ? width : 0;
    graphics_height_ = graphics_width_ > 0 ? height : 0;
    console_wait_ = ConsoleWait::none;
    if (graphics_width_ == 0) {
        text_since_ = std::chrono::steady_clock::now();
        text_screen(true);
    } else {
        if (!video_visible_screen(shown_)) {
            shown_ = VisibleScreen{};
            shown_.width = width;
            shown_.height = height;
            shown_.pixels.assign(size_t(width) * size_t(height), 0);
        }
    }
    window_.set_title(title());
    window_.show(shown_, graphics_width_ > 0);
    clock_.set_rate(window_.refresh_rate_hz());
}

// The text screen into shown_, and into the window when it changed or the cursor blinked (or
// `always`). Outside text mode it leaves shown_ alone.
void WindowThread::text_screen(bool always) {
    auto elapsed = std::chrono::steady_clock::now() - text_since_;
    uint64_t elapsed_ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    if (text_view_.refresh(elapsed_ms, !holding_, always, *options_.font, shown_)) window_.show(shown_);
}

// In text mode, at a refresh: the title names what the console waits for.
void WindowThread::prompt() {
    TextScreen screen;
    if (holding_ || !video_text_screen(screen)) return;
    ConsoleWait wait = console_wait_of(screen, console_key_awaited());
    if (wait == console_wait_) return;
    console_wait_ = wait;
    window_.set_title(title());
}

void WindowThread::handle(const SDL_Event& event) {
    bool pc_screen = !holding_ && graphics_width_ > 0;   // the program's pictures show
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (window_.is_open() && event.key.windowID == window_.id()) key(event.key);
        break;
    case SDL_MOUSEMOTION:
        if (pc_screen && event.motion.windowID == window_.id()) input_.mouse_motion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.windowID != window_.id()) break;
        if (holding_) {
            if (event.type == SDL_MOUSEBUTTONDOWN) hold_answered_ = true;
        } else {
            input_.mouse_button(event.button, pc_screen);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (pc_screen && event.wheel.windowID == window_.id()) input_.mouse_wheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        if (!window_.is_open() || event.window.windowID != window_.id()) break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: input_.release_held(input_.escape_latched()); break;
        case SDL_WINDOWEVENT_LEAVE: input_.pointer_left(); break;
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

// F12, F9 and Alt+Enter belong to the window and reach the PC not at all. While the last
// screen is held, a key closes the window; otherwise the key goes to the PC.
void WindowThread::key(const SDL_KeyboardEvent& event) {
    SDL_Scancode scancode = event.keysym.scancode;
    bool pressed = event.type == SDL_KEYDOWN;
    if (pressed && scancode == SDL_SCANCODE_F12) {
        if (!event.repeat) capture_.save_screen(shown_);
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
    input_.key(event);
}

// Closing the window ends the run: a wait for a console key ends the program with status 0,
// and in the render loop as Escape does: every other key goes up, Escape goes down and stays
// down until the program leaves graphics. While the last screen is held, it closes.
void WindowThread::request_close() {
    if (!window_.is_open()) return;
    if (holding_) {
        hold_answered_ = true;
        return;
    }
    if (close_requested_) return;
    close_requested_ = true;
    console_keyboard_closed();
    input_.hold_escape();
}

// F9: starts recording the model's screen, or ends the recording under way. The picture on
// the screen now, shown since the last refresh, opens the recording.
void WindowThread::toggle_recording() {
    if (capture_.recording()) {
        stop_recording();
        return;
    }
    if (!window_.is_open() || holding_) return;
    uint64_t shown_since = clock_.count() > 0 ? clock_.count() - 1 : 0;
    if (capture_.start_recording(shown_, graphics_width_ > 0, clock_.rate_hz(), shown_since)) {
        window_.set_title(title());
    }
}

void WindowThread::record() {
    if (!capture_.record(clock_.count(), shown_)) window_.set_title(title());
}

// Ends the recording under way, if any: its last frame lasts until now.
void WindowThread::stop_recording() {
    if (capture_.stop_recording(clock_.count()) && window_.is_open()) window_.set_title(title());
}
