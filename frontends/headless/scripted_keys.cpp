// The key script's delivery: by presentation, by time, and on through the W wait.
#include "frontends/headless/scripted_keys.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>

#include "driver/driver.h"
#include "platform/keyboard.h"

namespace {

constexpr uint8_t W_PRESS = 0x11;
constexpr uint8_t W_RELEASE = 0x91;
constexpr uint8_t ESCAPE_PRESS = 0x01;

// How often a held W is looked at.
constexpr auto WATCH_PERIOD = std::chrono::milliseconds(5);

// The least CPU time of the program's thread, without a presentation, that shows it waits for
// W: after a presentation only the frame's clearing and the key tests come before the wait,
// well under a millisecond.
constexpr int64_t LEAST_WAIT_NS = 50'000'000;

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void ScriptedKeys::set_script(const std::vector<KeyEvent>& events) {
    std::lock_guard<std::mutex> guard(lock_);
    events_ = events;
    std::stable_sort(events_.begin(), events_.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
    next_ = 0;
}

// Once per frame: no clock is read here, so the runner's speed stays the program's.
void ScriptedKeys::presented(uint32_t frame) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!loop_running_) {
        loop_running_ = true;
        have_clock_ = pthread_getcpuclockid(pthread_self(), &program_clock_) == 0;
        loop_cpu_ns_ = program_cpu_ns();
    }
    frame_ = frame;
    deliver_through(frame);
}

void ScriptedKeys::loop_over() {
    std::lock_guard<std::mutex> guard(lock_);
    loop_running_ = false;
    watching_ = false;
}

void ScriptedKeys::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        wake_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
}

bool ScriptedKeys::stranded() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stranded_;
}

void ScriptedKeys::send(uint8_t scan) {
    kbc_send_scan(scan);
    sends_++;
    if (scan == W_PRESS || scan == W_RELEASE) w_sent_held_ = scan == W_PRESS;
    if (scan == W_PRESS) {
        start_thread();
        wake_.notify_all();
    }
}

// Events of one K go out in the order they were written; a K+Nms one is timed from now.
void ScriptedKeys::deliver_through(uint32_t frame) {
    Clock::time_point now{};
    bool have_now = false;
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const KeyEvent& event = events_[next_++];
        if (event.timed) {
            if (!have_now) {
                now = Clock::now();
                have_now = true;
            }
            timed_.emplace(now + std::chrono::milliseconds(event.delay_ms), event.scan);
            start_thread();
            wake_.notify_all();
        } else {
            send(event.scan);
        }
    }
}

void ScriptedKeys::start_thread() {
    if (!worker_.joinable() && !stopping_) worker_ = std::thread([this] { run(); });
}

// Sends timed events when they are due and, while W is held, watches the wait.
void ScriptedKeys::run() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        Clock::time_point now = Clock::now();
        if (!timed_.empty() && timed_.begin()->first <= now) {
            uint8_t scan = timed_.begin()->second;
            timed_.erase(timed_.begin());
            send(scan);
            continue;
        }
        if (watch_wait()) continue;
        Clock::time_point until = Clock::time_point::max();
        if (!timed_.empty()) until = timed_.begin()->first;
        // A press just sent may not have reached the flag yet.
        if (loop_running_ && (w_sent_held_ || ispr_w != 0)) until = std::min(until, now + WATCH_PERIOD);
        if (until == Clock::time_point::max()) {
            wake_.wait(guard);
        } else {
            wake_.wait_until(guard, until);
        }
    }
}

// The program waits for W once W is held, nothing timed is still to come, and its thread
// has run long enough since the last presentation and the last byte sent. Then the events of
// the next K go out; with none left, the run is ended.
bool ScriptedKeys::watch_wait() {
    if (!loop_running_ || ispr_w == 0 || !timed_.empty()) {
        watching_ = false;
        return false;
    }
    int64_t cpu = program_cpu_ns();
    if (!watching_ || watch_frame_ != frame_ || watch_sends_ != sends_) {
        watching_ = true;
        watch_frame_ = frame_;
        watch_sends_ = sends_;
        watch_cpu_ns_ = cpu;
        watch_threshold_ns_ = wait_threshold_ns(cpu);
        return false;
    }
    if (cpu - watch_cpu_ns_ < watch_threshold_ns_) return false;
    watching_ = false;
    if (next_ < events_.size()) {
        deliver_through(events_[next_].frame);
        return true;
    }
    if (stranded_) return false;
    stranded_ = true;
    std::fprintf(stderr,
                 "glintorb-headless: W is held after presentation %u and the key script has nothing left to "
                 "release it (nothing is drawn while W is held): W released and Escape pressed to end the run\n",
                 frame_);
    send(W_RELEASE);
    send(ESCAPE_PRESS);
    return true;
}

int64_t ScriptedKeys::program_cpu_ns() const {
    timespec now{};
    if (have_clock_ && clock_gettime(program_clock_, &now) == 0) return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return steady_ns();
}

// Four times the program's average frame so far, so that the end of a frame under way is
// never taken for the wait, and never less than LEAST_WAIT_NS.
int64_t ScriptedKeys::wait_threshold_ns(int64_t cpu) const {
    const int64_t average = frame_ > 0 ? (cpu - loop_cpu_ns_) / frame_ : 0;
    return std::max(LEAST_WAIT_NS, 4 * average);
}
