// The BIOS time-of-day tick counter (INT 0x1A, AH = 0): ticks since midnight at
// 1193180 / 65536 per second, restarting at 0 after TIMER_TICKS_PER_DAY - 1.
#pragma once

#include <cstdint>

#include "platform/dpmi.h"

constexpr uint32_t TIMER_TICKS_PER_DAY = 0x1800B0;

void timer_int1a(_go32_dpmi_registers& regs);

// Default: the host's wall clock (local time since midnight). With a start tick: the count
// is `start_tick` when this is called and advances with the real clock from there.
// Virtual: the count starts at `start_tick` and advances by exactly `ticks_per_frame` at each
// vertical retrace.
void timer_use_real_clock();
void timer_use_real_clock_from(uint32_t start_tick);
void timer_use_virtual(uint32_t start_tick, uint32_t ticks_per_frame);
void timer_on_retrace();

void timer_reset();
