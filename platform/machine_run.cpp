// The ways out of the program on a native host: the exit handler and termination signals put
// the console back and tell the front end.
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

#include "platform/conio.h"
#include "platform/console_output.h"
#include "platform/machine.h"
#include "platform/surroundings.h"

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

int machine_run(int (*program_main)(int, char**), int argc, char** argv) {
    on_exit(machine_on_exit, nullptr);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        std::signal(signal_number, machine_on_signal);
    }
    return program_main(argc, argv);
}
