// The machine as a whole in a web page: the front end's hook, power-on reset and the way out.
//
// The browser's C library runs the exit handlers on the page's own thread, after the program
// thread has stopped: the front end is told there, and must not wait for that thread.
#include "platform/machine.h"

#include <emscripten/em_asm.h>

#include <cstdlib>

#include "platform/conio.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {
Surroundings* machine_front_end = nullptr;

// Runs on every way out of the program: return from main and exit() alike. The status is
// the one the runtime recorded for the exit.
void machine_at_exit() {
    console_restore();
    int status = EM_ASM_INT({ return EXITSTATUS; });
    if (machine_front_end) machine_front_end->program_ending(status);
}
}  // namespace

void machine_attach(Surroundings* surroundings) { machine_front_end = surroundings; }

Surroundings* machine_surroundings() { return machine_front_end; }

void machine_reset() {
    memory_reset();
    video_reset();
    keyboard_reset();
    timer_reset();
}

int machine_run(int (*program_main)(int, char**), int argc, char** argv) {
    std::atexit(machine_at_exit);
    return program_main(argc, argv);
}
