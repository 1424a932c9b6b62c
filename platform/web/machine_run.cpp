// The way out of the program in a web page. The browser's C library has no on_exit: an exit
// handler runs instead, on the page's own thread after the program thread has stopped, and
// reads the status the runtime recorded for the exit. The front end is told there and must
// not wait for the program thread.
#include <emscripten/em_asm.h>

#include <cstdlib>

#include "platform/conio.h"
#include "platform/console_output.h"
#include "platform/machine.h"
#include "platform/surroundings.h"

namespace {
void machine_at_exit() {
    console_output_end();
    console_restore();
    surroundings_program_ending(EM_ASM_INT({ return EXITSTATUS; }));
}
}  // namespace

int machine_run(int (*program_main)(int, char**), int argc, char** argv) {
    std::atexit(machine_at_exit);
    return program_main(argc, argv);
}
