// The emulated PC as a front end sees it: one narrow interface through which the window, the
// headless runner and the tests supply what a real PC's surroundings would (a monitor that is
// told of each retrace and mode change, and a way to put things back when the program ends).
//
// Key presses come in through keyboard.h (kbc_send_scan), the clock through timer.h.
#pragma once

#include "platform/surroundings.h"   // class Surroundings, the front end's hooks

// Plugs a front end into the machine (nullptr unplugs). Not thread-safe: call before the
// program starts.
void machine_attach(Surroundings* surroundings);
Surroundings* machine_surroundings();

// Powers every device back to its start-up state (memory cleared, text mode, no handlers,
// no call log). For tests that run the program's routines several times in one process.
void machine_reset();

// Runs the program's main on the machine: registers the way-out handlers (console and
// front end put back on return or exit), then returns main's status.
int machine_run(int (*program_main)(int, char**), int argc, char** argv);
