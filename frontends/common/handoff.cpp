// The program thread's requests to the window thread and the waits for their completion.
#include "frontends/common/handoff.h"

// Takes a number from the posted counter and sleeps until the applied counter reaches it: the
// first mode change gets 1 and returns once modes_applied_ is at least 1. The size is stored under
// the same lock as the count, so the window thread cannot see a new request with the old size.
void MonitorHandoff::post_mode(int width, int height) {
    std::unique_lock<std::mutex> guard(lock_);
    width_ = width;
    height_ = height;
    uint64_t mine = ++modes_posted_;
    posted_.notify_all();
    done_.wait(guard, [&] { return stopped_ || modes_applied_ >= mine; });
}

void MonitorHandoff::post_frame() {
    std::unique_lock<std::mutex> guard(lock_);
    uint64_t mine = ++frames_posted_;
    posted_.notify_all();
    done_.wait(guard, [&] { return stopped_ || frames_shown_ >= mine; });
}

void MonitorHandoff::post_end() {
    std::unique_lock<std::mutex> guard(lock_);
    end_posted_ = true;
    posted_.notify_all();
    // Applying a mode or showing a frame does not release this wait; only stopped() does.
    done_.wait(guard, [&] { return stopped_; });
}

MonitorHandoff::Work MonitorHandoff::pending() {
    std::lock_guard<std::mutex> guard(lock_);
    return work_locked();
}

MonitorHandoff::Work MonitorHandoff::wait_for_work(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> guard(lock_);
    // The condition tests stored state, so a request posted before this call is found without
    // waiting for a notification.
    posted_.wait_until(guard, until, [this] {
        return modes_applied_ < modes_posted_ || frames_shown_ < frames_posted_ || end_posted_;
    });
    return work_locked();
}

MonitorHandoff::Work MonitorHandoff::work_locked() const {
    Work work;
    work.mode = modes_applied_ < modes_posted_;
    work.width = width_;
    work.height = height_;
    work.frame = frames_shown_ < frames_posted_;
    work.end = end_posted_;
    return work;
}

void MonitorHandoff::mode_applied() {
    std::lock_guard<std::mutex> guard(lock_);
    // A poster blocks until its request is done, so with one program thread this completes exactly
    // the one outstanding mode change.
    modes_applied_ = modes_posted_;
    done_.notify_all();
}

void MonitorHandoff::frame_shown() {
    std::lock_guard<std::mutex> guard(lock_);
    frames_shown_ = frames_posted_;
    done_.notify_all();
}

void MonitorHandoff::stopped() {
    std::lock_guard<std::mutex> guard(lock_);
    stopped_ = true;
    done_.notify_all();
}
