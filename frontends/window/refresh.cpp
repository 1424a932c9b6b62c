// The window's refresh clock.
#include "frontends/window/refresh.h"

void RefreshClock::set_rate(int rate_hz) {
    if (rate_hz <= 0) rate_hz = DEFAULT_RATE_HZ;
    period_ = std::chrono::nanoseconds(1000000000 / rate_hz);
}

void RefreshClock::advance(Clock::time_point now) {
    next_ += period_;
    if (next_ <= now) next_ = now + period_;
}
