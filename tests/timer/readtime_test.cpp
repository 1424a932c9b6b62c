// The tick counter behind readtime: the virtual clock, the midnight restart, the real clocks.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "driver/driver.h"
#include "platform/dpmi.h"
#include "platform/machine.h"
#include "platform/timer.h"

namespace {

// Checks the emulated tick counter both through readtime and through the INT 0x1A registers. A
// test picks a clock, lets time pass by retraces or by sleeping, and compares the count with one
// worked out by hand or from the host's clock. Reading also clears the midnight flag, so the order
// of reads matters. The day length is kept signed so that differences between counts may go below
// zero.
constexpr int32_t DAY = int32_t(TIMER_TICKS_PER_DAY);

class TickCounter : public ::testing::Test {
protected:
    void SetUp() override { machine_reset(); }
    // The clock source is global to the process, so a clock chosen by one test is dropped before
    // other tests run.
    void TearDown() override { machine_reset(); }
    // AL of INT 0x1A, AH = 0: the midnight flag, cleared by the read.
    static int midnight_flag() {
        _go32_dpmi_registers regs{};
        _go32_dpmi_simulate_int(0x1A, &regs);
        return regs.ax & 0xFF;
    }
};

TEST_F(TickCounter, VirtualClockMovesOnlyAtRetraces) {
    // Ten retraces at 3 ticks each take 1000 to 1030; the repeated read before them shows that
    // reading alone moves nothing.
    timer_use_virtual(1000, 3);
    EXPECT_EQ(readtime(), 1000);
    EXPECT_EQ(readtime(), 1000);
    for (int i = 0; i < 10; i++) wait_vertical_retrace();
    EXPECT_EQ(readtime(), 1030);
}

TEST_F(TickCounter, RestartsAtZeroAfterADayAndFlagsMidnightOnce) {
    struct Case {
        uint32_t start, per_frame;
        int frames;
        int32_t expected;
    };
    // The expected count is start + frames * per_frame, less one day: day - 15 + 30 gives 15, and
    // 2 * (day - 1) gives day - 2.
    for (Case c : {Case{TIMER_TICKS_PER_DAY - 1, 1, 1, 0}, Case{TIMER_TICKS_PER_DAY - 15, 3, 10, 15},
                   Case{TIMER_TICKS_PER_DAY - 2, 3, 1, 1}, Case{0, TIMER_TICKS_PER_DAY - 1, 2, DAY - 2}}) {
        SCOPED_TRACE(c.start);
        timer_use_virtual(c.start, c.per_frame);
        EXPECT_EQ(midnight_flag(), 0);
        for (int i = 0; i < c.frames; i++) wait_vertical_retrace();
        // Count and flag are taken from one call, because a separate read of the count would
        // already have cleared the flag.
        _go32_dpmi_registers regs{};
        _go32_dpmi_simulate_int(0x1A, &regs);
        EXPECT_EQ(regs.cx * 65536 + regs.dx, c.expected);
        EXPECT_EQ(regs.ax & 0xFF, 1);
        EXPECT_EQ(midnight_flag(), 0) << "the flag is cleared by the read";
    }
}

TEST_F(TickCounter, RealClockFromAStartTickAdvancesAt18Point2PerSecond) {
    timer_use_real_clock_from(TIMER_TICKS_PER_DAY - 1);
    int32_t first = readtime();
    // A tick may pass between choosing the clock and this read, so 0 is accepted as well.
    EXPECT_TRUE(first == DAY - 1 || first == 0) << first;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // 5.46 ticks
    int32_t later = readtime();
    // Adding a day before the remainder undoes the restart: a later count of 4 gives 4 + 1 = 5
    // ticks.
    int32_t advanced = (later - (DAY - 1) + DAY) % DAY;
    EXPECT_GE(advanced, 5);
    EXPECT_LT(advanced, 100) << "the count restarts at 0 after a day";
    EXPECT_EQ(midnight_flag(), 0) << "the wrap was reported by the earlier read";
}

TEST_F(TickCounter, RealClockCountsFromLocalMidnight) {
    auto local_ticks = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
        return int32_t(seconds * 1193180.0 / 65536.0);
    };
    // The two host readings bracket the counter's, so a slow run widens the accepted range instead
    // of failing.
    int32_t before = local_ticks();
    int32_t count = readtime();
    int32_t after = local_ticks();
    // The count restarts about 0.14 s before the host's midnight.
    if (after < before || after > DAY - 40) GTEST_SKIP() << "too close to midnight";
    EXPECT_GE(count, before);
    EXPECT_LE(count, after + 19);   // within the second after the last whole second
    EXPECT_LT(count, DAY);
}

}  // namespace
