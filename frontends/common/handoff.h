// Where the program thread and the window thread meet: mode changes, presentations and the
// end of the run, each posted by the program and waited for until the window has acted on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class MonitorHandoff {
public:
    // ---- Program thread ----
    // Each returns once the window thread has acted on the request, or at once when the
    // window thread has stopped.

    // The adapter entered a mode: graphics of width x height, or text mode (0, 0).
    void post_mode(int width, int height);
    // The program presented a frame and waits for the vertical retrace: returns once the
    // frame has been shown at a refresh of the display.
    void post_frame();
    // The program is ending: returns once the window thread has closed the window and will
    // touch nothing else again.
    void post_end();

    // ---- Window thread ----
    struct Work {
        bool mode = false;   // a mode change to apply first
        int width = 0;
        int height = 0;
        bool frame = false;  // a frame to show
        bool end = false;    // close everything and stop
    };
    Work pending();
    // Waits until there is work (a frame, a mode change, the end) or `until` has come; the
    // work then, as pending() gives it.
    Work wait_for_work(std::chrono::steady_clock::time_point until);
    void mode_applied();
    void frame_shown();
    void stopped();

private:
    Work work_locked() const;

    std::mutex lock_;
    std::condition_variable done_;      // the window thread acted: the program waits on it
    std::condition_variable posted_;    // the program posted: wait_for_work waits on it
    uint64_t modes_posted_ = 0, modes_applied_ = 0;
    uint64_t frames_posted_ = 0, frames_shown_ = 0;
    int width_ = 0, height_ = 0;
    bool end_posted_ = false;
    bool stopped_ = false;
};
