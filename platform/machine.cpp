// The machine as a whole: the front end's hook and power-on reset (the ways out are in
// machine_run.cpp, which the web page's build replaces).
#include "platform/machine.h"

#include "platform/conio.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/surroundings.h"
#include "platform/timer.h"
#include "platform/video.h"

void machine_attach(Surroundings* surroundings) { surroundings_attach(surroundings); }

Surroundings* machine_surroundings() { return surroundings_attached(); }

void machine_reset() {
    memory_reset();
    video_reset();
    interrupts_reset();
    keyboard_reset();
    timer_reset();
    console_reset();
}
