// The emulated PC as a front end sees it: one narrow interface through which the window, the
// headless runner and the tests supply what a real PC's surroundings would (a monitor that is
// told of each retrace and mode change, and a way to put things back when the program ends).
//
// Key presses come in through keyboard.h (kbc_send_scan), the clock through timer.h.
#pragma once

class Surroundings {
public:
    virtual ~Surroundings() = default;

    // Program thread, once per presentation: the program waits here for the vertical retrace.
    // The headless runner numbers frames and delivers scheduled keys; the window shows the
    // frame at the display's next refresh and returns then.
    virtual void retrace() {}

    // Program thread, whenever the adapter sets a mode: graphics with its size, or text
    // mode (width and height 0).
    virtual void video_mode_changed(int width, int height) { (void)width, (void)height; }

    // Program thread, right after the program set a protected-mode interrupt vector and
    // while interrupts are still disabled (vector 9 is the keyboard's IRQ 1).
    virtual void interrupt_vector_set(int vector) { (void)vector; }

    // Called once when the program ends by any way (return from main or exit), on the thread
    // that ends it, after the console has been put back.
    virtual void program_ending(int status) { (void)status; }
};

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
