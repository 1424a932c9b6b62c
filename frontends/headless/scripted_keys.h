// The headless runner's key script as the run delivers it to the keyboard controller.
//
// An event written K goes out right after the K-th presentation (K = 0: when the keyboard
// handler is installed), one written K+Nms that long after it, from a thread of its own.
// While W is held the program presents nothing until W goes up again, so the presentation
// count stands still. Once the program has been waiting for W long enough to be sure of it
// (its thread has run, without presenting, for four times its average frame and at least
// 50 ms) and no K+Nms event is still to come, the events of the next K in the script go out
// then, one K after another, until one of them releases W. A script that leaves W held with
// nothing left to release it would stop the run for good: W is released and Escape pressed,
// as closing a window ends a run, and stranded() answers true so the runner fails.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "frontends/common/keyscript.h"

class ScriptedKeys {
public:
    ScriptedKeys() = default;
    ScriptedKeys(const ScriptedKeys&) = delete;
    ScriptedKeys& operator=(const ScriptedKeys&) = delete;
    ~ScriptedKeys() { stop(); }

    // Before the run: the script, its events in the order written.
    void set_script(const std::vector<KeyEvent>& events);

    // Program thread: the keyboard handler is installed (frame 0) or presentation `frame`
    // is on the screen; sends the events due by then.
    void presented(uint32_t frame);

    // Program thread: the program put the keyboard handler back, its loop is over.
    void loop_over();

    // Ends the delivery thread; events still waiting are dropped.
    void stop();

    // True once the script left W held with nothing to release it and the run was ended
    // (standard error said so).
    bool stranded() const;

private:
    using Clock = std::chrono::steady_clock;

    void send(uint8_t scan);                // lock_ held
    void deliver_through(uint32_t frame);   // lock_ held
    void start_thread();                    // lock_ held
    void run();
    bool watch_wait();   // lock_ held; true when it sent something
    int64_t program_cpu_ns() const;
    int64_t wait_threshold_ns(int64_t cpu) const;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::thread worker_;
    bool stopping_ = false;

    std::vector<KeyEvent> events_;   // by frame, each frame's in the order written
    size_t next_ = 0;                // the first event not sent yet
    std::multimap<Clock::time_point, uint8_t> timed_;

    // The program thread's CPU clock, from the keyboard handler's installation on.
    bool have_clock_ = false;
    clockid_t program_clock_{};
    uint32_t frame_ = 0;                 // the last presentation
    bool loop_running_ = false;
    uint64_t sends_ = 0;                 // bytes sent so far
    int64_t loop_cpu_ns_ = 0;            // the program's CPU time when its loop began
    bool w_sent_held_ = false;           // the last W byte sent was a press

    // The wait being watched: since which presentation, send and CPU time.
    bool watching_ = false;
    uint32_t watch_frame_ = 0;
    uint64_t watch_sends_ = 0;
    int64_t watch_cpu_ns_ = 0;
    int64_t watch_threshold_ns_ = 0;
    bool stranded_ = false;
};
