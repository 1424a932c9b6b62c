// The display's refresh as a clock of the window's own: vsync cannot be relied on to block
// (a virtual X server reports no rate and never waits), so the window times refreshes itself.
#pragma once

#include <chrono>
#include <cstdint>

class RefreshClock {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int DEFAULT_RATE_HZ = 60;   // where the display reports no rate

    explicit RefreshClock(Clock::time_point start = Clock::now()) : next_(start) {}

    // The display's refresh rate in Hz; 0 or less: unknown.
    void set_rate(int rate_hz);
    Clock::duration period() const { return period_; }
    int rate_hz() const { return rate_hz_; }

    // Refreshes since the clock started, the dropped ones included: F9's recordings time
    // their frames by it.
    uint64_t count() const { return count_; }

    // When the next refresh is due.
    Clock::time_point next() const { return next_; }

    // A refresh has been handled at `now`: the one after it is due a period later, in step
    // with the earlier ones. Refreshes missed while the window thread was busy are dropped,
    // not made up in a burst.
    void advance(Clock::time_point now);

private:
    int rate_hz_ = DEFAULT_RATE_HZ;
    Clock::duration period_ = std::chrono::nanoseconds(1000000000 / DEFAULT_RATE_HZ);
    Clock::time_point next_;
    uint64_t count_ = 0;
};
