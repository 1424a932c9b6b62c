// The BIOS tick counter and the clocks behind it.
#include "platform/timer.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace {

// The timer chip's input clock divided by its 65536 counts per tick: ticks per second is
// 1193180 / 65536. Counts are formed from microseconds: ticks = us * 1193180 / 65536e6.
constexpr uint64_t TIMER_INPUT_HZ = 1193180;
constexpr uint64_t TIMER_MICROSECONDS_PER_TICK_SCALED = 65536ull * 1000000ull;

enum class Clock { real_local, real_from_start, virtual_frames };

std::mutex timer_lock;
Clock timer_clock = Clock::real_local;
uint32_t timer_start_tick = 0;            // real_from_start, virtual_frames
uint32_t timer_virtual_count = 0;         // virtual_frames: the count now
uint32_t timer_ticks_per_frame = 0;       // virtual_frames
std::chrono::steady_clock::time_point timer_started;   // real_from_start
uint32_t timer_last_count = 0;            // the count of the previous read (real clocks)
bool timer_have_last = false;
bool timer_midnight_passed = false;       // AL of the next AH = 0 read

uint32_t ticks_of_microseconds(uint64_t us) {
    return uint32_t(us * TIMER_INPUT_HZ / TIMER_MICROSECONDS_PER_TICK_SCALED % TIMER_TICKS_PER_DAY);
}

// Ticks since local midnight. 0x1800B0 ticks last about 0.14 s less than a day, so the count
// has already restarted, as a BIOS's would have, when the host's clock reaches midnight.
uint32_t local_count() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    uint64_t seconds = uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 +
                       uint64_t(local.tm_sec);
    return ticks_of_microseconds(seconds * 1000000 + uint64_t(now.tv_nsec) / 1000);
}

uint32_t count_locked() {
    switch (timer_clock) {
        case Clock::real_local: return local_count();
        case Clock::real_from_start: {
            auto elapsed = std::chrono::steady_clock::now() - timer_started;
            uint64_t us = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
            uint64_t ticks = uint64_t(ticks_of_microseconds(us)) + timer_start_tick;
            return uint32_t(ticks % TIMER_TICKS_PER_DAY);
        }
        case Clock::virtual_frames: return timer_virtual_count;
    }
    return 0;
}

void select_clock_locked(Clock clock, uint32_t start_tick) {
    timer_clock = clock;
    timer_start_tick = start_tick % TIMER_TICKS_PER_DAY;
    timer_virtual_count = timer_start_tick;
    timer_started = std::chrono::steady_clock::now();
    timer_have_last = false;
    timer_midnight_passed = false;
}

}  // namespace

void timer_int1a(_go32_dpmi_registers& regs) {
    if ((regs.ax >> 8) != 0) return;
    std::lock_guard<std::mutex> guard(timer_lock);
    uint32_t count = count_locked();
    // The real clocks cannot say when they wrapped; a count below the previous one has.
    if (timer_clock != Clock::virtual_frames && timer_have_last && count < timer_last_count) {
        timer_midnight_passed = true;
    }
    timer_last_count = count;
    timer_have_last = true;
    regs.cx = uint16_t(count >> 16);
    regs.dx = uint16_t(count & 0xFFFF);
    regs.ax = timer_midnight_passed ? 1 : 0;
    timer_midnight_passed = false;
}

void timer_use_real_clock() {
    std::lock_guard<std::mutex> guard(timer_lock);
    select_clock_locked(Clock::real_local, 0);
}

void timer_use_real_clock_from(uint32_t start_tick) {
    std::lock_guard<std::mutex> guard(timer_lock);
    select_clock_locked(Clock::real_from_start, start_tick);
}

void timer_use_virtual(uint32_t start_tick, uint32_t ticks_per_frame) {
    std::lock_guard<std::mutex> guard(timer_lock);
    select_clock_locked(Clock::virtual_frames, start_tick);
    timer_ticks_per_frame = ticks_per_frame % TIMER_TICKS_PER_DAY;
}

void timer_on_retrace() {
    std::lock_guard<std::mutex> guard(timer_lock);
    if (timer_clock != Clock::virtual_frames) return;
    uint32_t next = timer_virtual_count + timer_ticks_per_frame;   // both below one day: no wrap
    if (next >= TIMER_TICKS_PER_DAY) {
        next -= TIMER_TICKS_PER_DAY;
        timer_midnight_passed = true;
    }
    timer_virtual_count = next;
}

void timer_reset() {
    std::lock_guard<std::mutex> guard(timer_lock);
    select_clock_locked(Clock::real_local, 0);
    timer_ticks_per_frame = 0;
}
