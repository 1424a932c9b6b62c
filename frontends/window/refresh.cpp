// The window's refresh clock.
#include "frontends/window/refresh.h"

void RefreshClock::set_rate(int rate_hz) {
    if (rate_hz <= 0) rate_hz = DEFAULT_RATE_HZ;
    rate_hz_ = rate_hz;
    period_ = std::chrono::nanoseconds(1000000000 / rate_hz);
}

void RefreshClock::advance(Clock::time_point now) {
    next_ += period_;
    count_++;
    if (next_ <= now) {
        // The division truncates: with a 10 ms period and next_ 25 ms behind, this adds 2 + 1 to
        // the refresh already counted.
        count_ += uint64_t((now - next_) / period_) + 1;
        next_ = now + period_;
    }
}
