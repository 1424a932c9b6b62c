// The BIOS time-of-day tick counter (INT 0x1A, AH = 0): ticks since midnight at
// 1193180 / 65536 (about 18.2) per second, restarting at 0 when it reaches TIMER_TICKS_PER_DAY.
#pragma once

#include <cstdint>

#include "platform/dpmi.h"

constexpr uint32_t TIMER_TICKS_PER_DAY = 0x1800B0;

// INT 0x1A. AH = 0: CX:DX = the count, AL = 1 when midnight passed since the previous read
// (the flag is then cleared), else 0. Other functions return the registers unchanged.
// Program thread.
void timer_int1a(_go32_dpmi_registers& regs);

// The clock behind the count; a front end picks it before the program starts.
// Real clock (the default): the host's local time since midnight.
// Real clock from a start tick: the count is `start_tick` when this is called and advances
// with the host's monotonic clock from there.
// Virtual: the count starts at `start_tick` and advances by exactly `ticks_per_frame` at each
// vertical retrace, never otherwise (a frame count that does not depend on the host's speed).
// Start ticks at or beyond a day are taken modulo one day.
void timer_use_real_clock();
void timer_use_real_clock_from(uint32_t start_tick);
void timer_use_virtual(uint32_t start_tick, uint32_t ticks_per_frame);

// Called by wait_vertical_retrace before the front end sees the retrace. Program thread.
void timer_on_retrace();

// Back to the real clock, midnight flag cleared.
void timer_reset();
