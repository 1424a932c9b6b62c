// What the devices tell the surroundings of the PC: the hooks of the attached front end
// (a monitor told of each retrace and mode change, a watcher of interrupt vectors, and the
// way out). The devices call the hooks here and never reach one another through the machine;
// front ends attach themselves through machine.h.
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

// The attached front end, or nullptr. Set by machine_attach (machine.h).
void surroundings_attach(Surroundings* surroundings);
Surroundings* surroundings_attached();

// Each calls the hook of the same name of the attached front end, if there is one.
// surroundings_retrace: the DOS extender's retrace wait (dpmi.cpp).
void surroundings_retrace();
// surroundings_video_mode_changed: the video adapter's mode sets (video_modes.cpp).
void surroundings_video_mode_changed(int width, int height);
// surroundings_interrupt_vector_set: the DPMI host's vector set (interrupts.cpp).
void surroundings_interrupt_vector_set(int vector);
// surroundings_program_ending: the machine's way-out handler (machine_run.cpp).
void surroundings_program_ending(int status);
