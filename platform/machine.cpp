// The machine as a whole: the front end's hook, power-on reset and the ways out.
#include "platform/machine.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "platform/conio.h"
#include "platform/console_output.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/surroundings.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {
// Runs on every way out of the program: return from main and exit() alike.
void machine_on_exit(int status, void*) {
    console_output_end();
    console_restore();
    surroundings_program_ending(status);
}

// Termination signals: put the terminal back, then end as the signal would have.
void machine_on_signal(int signal_number) {
    console_restore();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}
}  // namespace

void machine_attach(Surroundings* surroundings) { surroundings_attach(surroundings); }

Surroundings* machine_surroundings() { return surroundings_attached(); }

void machine_reset() {
    memory_reset();
    video_reset();
    keyboard_reset();
    timer_reset();
    console_reset();
}

int machine_run(int (*program_main)(int, char**), int argc, char** argv) {
    on_exit(machine_on_exit, nullptr);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        std::signal(signal_number, machine_on_signal);
    }
    return program_main(argc, argv);
}
