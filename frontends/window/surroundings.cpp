// The machine's hooks on the program thread, for the window.
#include "frontends/window/surroundings.h"

#include "driver/driver.h"
#include "platform/dpmi.h"
#include "platform/keyboard.h"
#include "render/camera.h"

namespace {
constexpr uint8_t SCAN_ESCAPE = 0x01;
}  // namespace

// The keyboard handler goes in as the render loop starts: the mouse counts its gestures in the
// loop's steps from here. A window closed before the handler was in place sent its Escape to
// nobody: send it again now that the handler listens (a second press does no harm).
void WindowSurroundings::interrupt_vector_set(int vector) {
    if (vector != KEYBOARD_VECTOR || handler_installed_) return;
    handler_installed_ = true;
    {
        std::lock_guard<std::mutex> guard(steps_lock_);
        steps_ = ProgramSteps{dth, dphi, dmi, mi};
        steps_posted_ = true;
    }
    if (close_requested_) kbc_send_scan(SCAN_ESCAPE);
}

bool WindowSurroundings::take_steps(ProgramSteps& steps) {
    std::lock_guard<std::mutex> guard(steps_lock_);
    if (!steps_posted_) return false;
    steps_posted_ = false;
    steps = steps_;
    return true;
}

void WindowSurroundings::program_ending(int) {
    if (std::this_thread::get_id() != window_thread_) handoff_.post_end();
}
