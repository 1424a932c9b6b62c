// A virtual X server for the window's tests, the window front end running on it, and the
// outside tools that play the user: xdotool for keys, ImageMagick's import for screenshots.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <cstdint>
#include <string>
#include <vector>

// An Xvfb of its own on a free display number, ended when the object goes.
// Sleeps for `ms` milliseconds.
void pause_ms(int ms);

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    bool started() const { return pid_ > 0; }
    const std::string& name() const { return name_; }   // ":N"
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string failure_;
};

// The windows mapped on a display's root from the moment it is made, in order, their ids as
// xdotool writes them. Made before a program starts, it sees every window the program shows.
class MapWatch {
public:
    explicit MapWatch(const VirtualDisplay& display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    std::vector<std::string> mapped();   // up to now

private:
    struct _XDisplay* x_ = nullptr;      // Xlib's Display
    std::vector<std::string> mapped_;
};

// Makes `folder` show the empty folder `empty` (made if missing) to the calling process and its
// children alone, in a mount namespace of their own; false where the machine does not allow it.
bool hide_folder_here(const std::string& folder, const std::string& empty);
// Whether hide_folder_here works here (tried in a child process).
bool can_hide_folder(const std::string& folder, const std::string& empty);

// Why the window tests cannot run here (a tool missing), or empty.
std::string window_tests_missing_tool();

// An RGB picture read back from the X server.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;   // width * height * 3
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    size_t lit_pixels() const;   // pixels that are not black
    bool operator==(const Capture&) const = default;
};

// glintorb in a window on `display`, run in `dir`, with on its standard input
//   piped:     a pipe holding `input`; standard output and error in stdout.txt and stderr.txt;
//   none:      /dev/null, as a desktop starts it; output as for piped;
//   terminal:  a pseudo-terminal for standard input, output and error, which type_on_terminal
//              types into and out() reads back (as the terminal shows it, "\r\n" and all).
//   With `hidden_folder`, the program sees that folder empty (hide_folder_here).
class WindowRun {
public:
    enum Console { piped, none, terminal };
    WindowRun(const VirtualDisplay& display, const std::vector<std::string>& args, const std::string& input,
              const std::string& dir, Console console = piped, const std::string& hidden_folder = "");
    ~WindowRun();

    // Waits for the window to appear; its X id, or empty after `timeout`.
    std::string find_window(std::chrono::seconds timeout = std::chrono::seconds(30));

    // Runs an X client (xdotool, import...) against the display; its standard output.
    std::string x_tool(const std::vector<std::string>& args, int* status = nullptr) const;

    // Key actions through xdotool's XTEST keyboard: what a user at the focused window does.
    // A press held for 100 ms, long enough for the loop to see it whatever it is doing.
    void tap(const std::string& key) const {
        key_down(key);
        pause_ms(100);
        key_up(key);
    }
    void key_down(const std::string& key) const { x_tool({"xdotool", "keydown", key}); }
    void key_up(const std::string& key) const { x_tool({"xdotool", "keyup", key}); }
    // Types text through the keyboard, key by key.
    void type(const std::string& text) const { x_tool({"xdotool", "type", "--delay", "60", text}); }
    // Pointer actions through xdotool: a drag with the left button of `steps` moves by
    // (dx, dy) each, `pause` ms apart, from the window's middle; a click of `button` (1 left,
    // 3 right, 4 and 5 the wheel's notches away and towards).
    void drag(const std::string& window, int dx, int dy, int steps, int pause = 20) const;
    void click(const std::string& window, int button, int times = 1) const;
    // A left click at (x, y) of the window.
    void click_at(const std::string& window, int x, int y) const;
    // The window's size; false when xdotool cannot tell.
    bool window_size(const std::string& window, int& width, int& height) const;

    std::string window_title(const std::string& window) const;
    std::string focused_window() const;
    bool capture(const std::string& window, Capture& picture) const;
    // Moves the keyboard focus to the root window, away from every window.
    void focus_away() const;
    // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
    bool close_window(const std::string& window) const;

    // Waits for the program to end; false when it is still running after `timeout`.
    bool wait(std::chrono::seconds timeout = std::chrono::seconds(30));
    int status() const { return status_; }
    void type_on_terminal(const std::string& text) const;
    std::string out() const;
    std::string err() const;

private:
    const VirtualDisplay& display_;
    std::string dir_;
    pid_t pid_ = -1;
    int status_ = -1;
    int terminal_ = -1;                 // the pseudo-terminal's master side
    std::thread terminal_reader_;
    mutable std::mutex terminal_lock_;
    std::string terminal_output_;
};
