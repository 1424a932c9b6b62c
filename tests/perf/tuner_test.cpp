// The default count's choice (WorkersTuner, render/workers.h) fed with frame times from a model
// of the machine instead of a clock: it finds the fastest count from one worker up, follows a change
// of load, costs little while it keeps looking, and paced prefers the fewest workers that draw
// a frame in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "render/workers.h"

namespace {

using FrameTime = std::function<uint64_t(uint32_t workers)>;

// Nanoseconds of a frame split among `workers`: `work` shared, `serial` not, and `meeting` per
// worker woken.
FrameTime split(uint64_t work, uint64_t serial, uint64_t meeting) {
    return [=](uint32_t workers) { return serial + work / workers + meeting * workers; };
}

uint64_t best_time(const FrameTime& time, uint32_t most) {
    uint64_t best = UINT64_MAX;
    for (uint32_t c = 1; c <= most; c++) best = std::min(best, time(c));
    return best;
}

// Runs `frames` frames; answers the mean time of the last `tail` of them and the count of the
// last one.
struct Outcome {
    double mean_ns;
    uint32_t last;
};
Outcome run(WorkersTuner& tuner, const FrameTime& time, int frames, int tail) {
    double sum = 0;
    uint32_t last = 0;
    for (int f = 0; f < frames; f++) {
        last = tuner.next();
        EXPECT_GE(last, 1u);
        EXPECT_LE(last, tuner.most());
        const uint64_t ns = time(last);
        tuner.measured(ns);
        if (f >= frames - tail) sum += double(ns);
    }
    return {sum / tail, last};
}

struct Case {
    const char* name;
    uint32_t most;
    FrameTime time;
};

TEST(WorkersTuner, UnpacedSettlesNearTheFastestCount) {
    const Case cases[] = {
        {"a large frame: every worker helps", 15, split(4'000'000, 20'000, 5'000)},
        {"a middling frame: a few workers", 15, split(400'000, 20'000, 20'000)},
        {"a small frame: one worker", 15, split(30'000, 20'000, 40'000)},
        {"sixteen workers", 16, split(2'000'000, 0, 2'000)},
        {"two workers at most", 2, split(100'000, 0, 1'000)},
        {"two and three workers slower than one, more faster", 15,
         [](uint32_t workers) { return workers == 1 ? uint64_t(90'000) : workers <= 3 ? uint64_t(100'000)
                                                                        : 400'000 / workers + 15'000; }},
        {"one worker at most", 1, split(100'000, 0, 1'000)},
    };
    for (const Case& c : cases) {
        WorkersTuner tuner;
        tuner.reset(c.most, false);
        const Outcome r = run(tuner, c.time, 3000, 1000);
        // Within a tenth of the best count over the last thousand frames, probes included.
        EXPECT_LE(r.mean_ns, 1.10 * double(best_time(c.time, c.most))) << c.name << ": ends on " << r.last;
    }
}

// Load arriving beside the run (the many workers late, then one core free) and leaving again.
TEST(WorkersTuner, UnpacedFollowsAChangeOfLoad) {
    WorkersTuner tuner;
    tuner.reset(15, false);
    const FrameTime quiet = split(3'000'000, 10'000, 5'000);
    const FrameTime loaded = [](uint32_t workers) { return uint64_t(workers <= 4 ? 3'000'000 / workers : 3'000'000); };
    run(tuner, quiet, 2000, 1);
    const Outcome under_load = run(tuner, loaded, 3000, 1000);
    EXPECT_LE(under_load.mean_ns, 1.10 * double(best_time(loaded, 15))) << "ends on " << under_load.last;
    const Outcome after = run(tuner, quiet, 3000, 1000);
    EXPECT_LE(after.mean_ns, 1.10 * double(best_time(quiet, 15))) << "ends on " << after.last;
}

// Every core busy with other work: each meeting point of more than one worker waits for a
// time slice, so one worker is fifty times faster. The whole run, from its first frame and
// probes included, stays within a few percent of drawing on one worker throughout.
TEST(WorkersTuner, ABusyMachineCostsLittleMoreThanOneWorker) {
    const FrameTime busy = [](uint32_t workers) { return uint64_t(workers == 1 ? 300'000 : 16'000'000); };
    WorkersTuner tuner;
    tuner.reset(15, false);
    const Outcome r = run(tuner, busy, 6000, 6000);
    EXPECT_LE(r.mean_ns, 1.05 * double(busy(1))) << "ends on " << r.last;
    EXPECT_EQ(r.last, 1u);
}

TEST(WorkersTuner, PacedDrawsOnTheFewestWorkersInTime) {
    struct PacedCase {
        const char* name;
        FrameTime time;
        uint32_t expected;
    };
    const PacedCase cases[] = {
        {"a frame well within the time: one worker", split(1'000'000, 0, 10'000), 1},
        {"a frame of 20 ms: the fewest within 4 ms on the ladder", split(20'000'000, 0, 0), 6},
        {"a frame too large for any count: the fastest", split(200'000'000, 0, 0), 15},
    };
    for (const PacedCase& c : cases) {
        WorkersTuner tuner;
        tuner.reset(15, true);
        const Outcome r = run(tuner, c.time, 4000, 1);
        EXPECT_EQ(r.last, c.expected) << c.name;
    }
    // The small frame is drawn on one worker but for a few probes now and then.
    WorkersTuner tuner;
    tuner.reset(15, true);
    int alone = 0;
    for (int f = 0; f < 4000; f++) {
        const uint32_t count = tuner.next();
        alone += count == 1;
        tuner.measured(1'000'000 / count);
    }
    EXPECT_GE(alone, 3800);
}

}  // namespace
