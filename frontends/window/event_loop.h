// The window thread: the window's event loop and the monitor. At each refresh of the display
// (its own clock) it applies the program's mode change, shows the frame the program waits on
// or the text screen as it stands, and between refreshes it hands the events on: the PC's keys
// and the mouse to WindowInput, F12 and F9 to WindowCapture, Alt+Enter, focus, close.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "frontends/common/console_prompt.h"
#include "frontends/common/handoff.h"
#include "frontends/common/mouse.h"
#include "frontends/common/psf_font.h"
#include "frontends/common/text_screen.h"
#include "frontends/window/capture.h"
#include "frontends/window/input.h"
#include "frontends/window/refresh.h"
#include "frontends/window/surroundings.h"
#include "frontends/window/window.h"

struct WindowOptions {
    const char* model = nullptr;       // as the title names it
    bool hold_at_end = false;          // keep the last screen until a key or a close
    std::string screenshot_folder = ".";
    const ConsoleFont* font = nullptr;
    MouseSettings mouse;
    std::string record_format = "mp4";   // F9's: the file name's ending
};

class WindowThread {
public:
    WindowThread(MonitorHandoff& handoff, WindowSurroundings& surroundings, std::atomic<bool>& close_requested,
                 const WindowOptions& options)
        : handoff_(handoff), close_requested_(close_requested), options_(options),
          input_(window_, surroundings, options.mouse), capture_(options.screenshot_folder, options.record_format) {}

    // Opens the window on the text screen, then runs until the program ends (and, when it
    // holds the last screen, until a key or a close), then closes the window. SDL itself is
    // left running: the process ends a moment later, which closes the display connection, and
    // SDL_Quit would unload the X libraries first and leave their start-up allocations
    // untraceable to a leak checker.
    void run();

private:
    std::string title() const;
    bool refresh();
    void change_mode(int width, int height);
    void text_screen(bool always);
    void prompt();
    void handle(const SDL_Event& event);
    void key(const SDL_KeyboardEvent& event);
    void request_close();
    void toggle_recording();
    void record();
    void stop_recording();
    void notice();

    MonitorHandoff& handoff_;
    std::atomic<bool>& close_requested_;
    const WindowOptions& options_;
    MonitorWindow window_;
    RefreshClock clock_;
    WindowInput input_;
    WindowCapture capture_;
    VisibleScreen shown_;              // what the window shows now
    int graphics_width_ = 0;           // 0 in text mode
    int graphics_height_ = 0;
    TextScreenView text_view_;         // the text screen as last drawn
    std::chrono::steady_clock::time_point text_since_ = std::chrono::steady_clock::now();
    ConsoleWait console_wait_ = ConsoleWait::none;   // what the title says is awaited
    bool holding_ = false;             // the run is over; the last screen stays
    bool hold_answered_ = false;       // ...until this: a key, a click or a close
    std::string notice_;               // what F12 or F9 wrote, in the title for a while
    std::chrono::steady_clock::time_point notice_until_;
};
