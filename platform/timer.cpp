// BIOS tick counter (placeholder until the timer model lands).
#include "platform/timer.h"

void timer_int1a(_go32_dpmi_registers& regs) { regs.cx = 0; regs.dx = 0; }
void timer_use_real_clock() {}
void timer_use_real_clock_from(uint32_t) {}
void timer_use_virtual(uint32_t, uint32_t) {}
void timer_on_retrace() {}
void timer_reset() {}
