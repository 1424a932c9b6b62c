// The program thread's side of the window: what the machine tells its surroundings (each
// retrace, mode change and the end, handed to the window thread), the keyboard handler's
// installation (the loop's steps for the mouse; a close that came before it) and the way out.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "frontends/common/handoff.h"
#include "frontends/common/mouse.h"
#include "platform/surroundings.h"

class WindowSurroundings : public Surroundings {
public:
    WindowSurroundings(MonitorHandoff& handoff, std::atomic<bool>& close_requested)
        : handoff_(handoff), close_requested_(close_requested), window_thread_(std::this_thread::get_id()) {}

    void retrace() override { handoff_.post_frame(); }
    void video_mode_changed(int width, int height) override { handoff_.post_mode(width, height); }
    void interrupt_vector_set(int vector) override;
    void program_ending(int status) override;

    // Window thread: the loop's steps, once, when it has started since the last call.
    bool take_steps(ProgramSteps& steps);

private:
    MonitorHandoff& handoff_;
    std::atomic<bool>& close_requested_;
    std::thread::id window_thread_;
    bool handler_installed_ = false;
    std::mutex steps_lock_;
    ProgramSteps steps_;
    bool steps_posted_ = false;
};
