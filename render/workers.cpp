// The worker pool: up to WORKERS_MAX - 1 threads, each woken on its own for a frame that needs
// it, and the calling thread as worker 0; and the choice of each frame's count. Started at the
// first frame drawn with more than one worker, restarted only when the most workers change,
// ended with the process.
#include "render/workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// How long a worker keeps looking for the next phase or frame before it sleeps, unpaced.
// Waking a sleeping thread through the kernel takes tens of microseconds on a virtual
// machine's idle cores, more than a whole phase of a frame; a worker that has found no work
// for this long sleeps until it is woken. Paced, it sleeps at once.
constexpr std::chrono::microseconds SPIN_BEFORE_SLEEP{500};

std::atomic<bool> paced{false};

// Waits until `word` no longer holds `old`: looking at it, then looking between yields of the
// core (so that on a machine with more threads than free cores the looking costs the working
// threads nothing), then asleep in the kernel; paced, asleep at once. The waker changes the
// word and then wakes the sleepers counted in `sleepers`: both sequentially consistent, so
// one of the two always sees the other and no waiter sleeps through its change.
void wait_while(const std::atomic<uint32_t>& word, uint32_t old, std::atomic<uint32_t>& sleepers) {
    if (!paced.load(std::memory_order_relaxed)) {
        for (uint32_t n = 0; n < 256; n++) {
            if (word.load(std::memory_order_acquire) != old) return;
        }
        const auto give_up = std::chrono::steady_clock::now() + SPIN_BEFORE_SLEEP;
        for (uint32_t n = 1;; n++) {
            if (word.load(std::memory_order_acquire) != old) return;
            std::this_thread::yield();
            if (n % 16 == 0 && std::chrono::steady_clock::now() > give_up) break;
        }
    }
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (word.load(std::memory_order_seq_cst) == old) word.wait(old, std::memory_order_seq_cst);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void wake(std::atomic<uint32_t>& word, const std::atomic<uint32_t>& sleepers) {
    if (sleepers.load(std::memory_order_seq_cst) != 0) word.notify_all();
}

// A barrier for the workers of one job: the last to arrive releases the others. Every write
// made before arriving is seen by every thread after it is released: each arrival is a release
// on `arrived_`, the last arrival acquires them all and releases the phase, which every waiter
// acquires. Its count is set between jobs, when nobody waits in it.
class Barrier {
public:
    void set_count(uint32_t count) { count_ = count; }

    void arrive_and_wait() {
        const uint32_t phase = phase_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
            arrived_.store(0, std::memory_order_relaxed);
            phase_.fetch_add(1, std::memory_order_seq_cst);
            wake(phase_, sleepers_);
            return;
        }
        wait_while(phase_, phase, sleepers_);
    }

private:
    uint32_t count_ = 1;
    std::atomic<uint32_t> arrived_{0};
    std::atomic<uint32_t> phase_{0};
    std::atomic<uint32_t> sleepers_{0};
};

// The frame a worker is asked to join, on a cache line of its own: the caller wakes only the
// workers a job needs, so the others sleep on through frames drawn with fewer.
struct alignas(64) WorkerCall {
    std::atomic<uint32_t> frame{0};
    std::atomic<uint32_t> sleepers{0};
};

class Pool {
public:
    explicit Pool(uint32_t threads) : threads_(threads) {
        for (uint32_t i = 1; i < threads; i++) workers_.emplace_back([this, i] { serve(i); });
    }
    ~Pool() {
        job_ = nullptr;   // the workers see no job and end
        call(threads_);
        for (std::thread& t : workers_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    uint32_t threads() const { return threads_; }
    uint32_t count() const { return count_; }

    // The calls and the finished count order the job's memory: every write of the caller
    // before its call is seen by the workers it wakes, and every write of a worker before it
    // counts itself finished is seen by the caller after it has seen them all.
    void run(WorkerJob job, void* context, uint32_t count) {
        job_ = job;
        context_ = context;
        count_ = count;
        phase_.set_count(count);
        finished_.store(0, std::memory_order_relaxed);
        call(count);
        job(0, count, context);
        for (uint32_t f; (f = finished_.load(std::memory_order_acquire)) != count - 1;) {
            wait_while(finished_, f, finished_sleepers_);
        }
        count_ = 1;
    }

    void sync() { phase_.arrive_and_wait(); }

private:
    // Wakes workers 1 .. count - 1 for the next frame.
    void call(uint32_t count) {
        frame_++;
        for (uint32_t i = 1; i < count; i++) {
            calls_[i].frame.store(frame_, std::memory_order_seq_cst);
            wake(calls_[i].frame, calls_[i].sleepers);
        }
    }

    // A worker waits for its next call: asleep in the kernel once none has come for
    // SPIN_BEFORE_SLEEP (at once when paced), so an idle pool costs nothing.
    void serve(uint32_t index) {
        WorkerCall& mine = calls_[index];
        uint32_t seen = 0;
        for (;;) {
            wait_while(mine.frame, seen, mine.sleepers);
            seen = mine.frame.load(std::memory_order_acquire);
            const WorkerJob job = job_;
            if (job == nullptr) return;
            job(index, count_, context_);
            finished_.fetch_add(1, std::memory_order_seq_cst);
            wake(finished_, finished_sleepers_);
        }
    }

    const uint32_t threads_;
    std::vector<std::thread> workers_;
    WorkerCall calls_[WORKERS_MAX];
    Barrier phase_;
    std::atomic<uint32_t> finished_{0};            // workers of this job that have returned
    std::atomic<uint32_t> finished_sleepers_{0};
    // Written by the caller before its calls only; count_ is 1 between jobs.
    WorkerJob job_ = nullptr;
    void* context_ = nullptr;
    uint32_t count_ = 1;
    uint32_t frame_ = 0;
};

uint32_t workers_wanted = WORKERS_DEFAULT;

// Never destroyed at the program's end: the program may end with `exit` on any thread (the
// window's thread ends it when the window fails, with the program thread anywhere, perhaps in
// a frame), and a destructor joining the workers there could wait for ever. Idle workers
// sleep in the kernel and end with the process. Replaced only by workers_set_count, between
// frames, on the thread that draws them.
Pool* pool = nullptr;

void replace_pool(uint32_t threads) {
    delete pool;   // joins the old workers, all waiting for a frame
    pool = threads > 1 ? new Pool(threads) : nullptr;
}

// A pool with at least `count` threads (2..WORKERS_MAX): as many as the most workers, so that it
// is started once.
void ensure_pool(uint32_t count) {
    if (pool == nullptr || pool->threads() < count) replace_pool(std::max(count, workers_count()));
}

// The default count's choice for each kind of frame.
WorkersTuner tuners[WORKER_FRAMES];

}  // namespace

// Asked of the machine once: the C library answers hardware_concurrency by opening and reading
// files under /sys, dozens of system calls that would otherwise be made at every frame.
uint32_t workers_default_count() {
    static const uint32_t count = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        if (cores == 0) return 1u;
        return cores < WORKERS_MAX ? cores : WORKERS_MAX;
    }();
    return count;
}

void workers_set_count(uint32_t count) {
    if (count > WORKERS_MAX) count = WORKERS_MAX;
    workers_wanted = count;
    if (pool != nullptr && pool->threads() != workers_count()) replace_pool(1);
    for (WorkersTuner& tuner : tuners) tuner = WorkersTuner{};
}

uint32_t workers_count() { return workers_wanted != WORKERS_DEFAULT ? workers_wanted : workers_default_count(); }

void workers_set_paced(bool is_paced) {
    paced.store(is_paced, std::memory_order_relaxed);
    for (WorkersTuner& tuner : tuners) tuner = WorkersTuner{};
}

void workers_draw_frame(WorkerFrame kind, void (*alone)(), void (*shared)(uint32_t workers)) {
    const auto draw = [&](uint32_t workers) {
        if (workers > 1) {
            shared(workers);
        } else {
            alone();
        }
    };
    if (workers_wanted != WORKERS_DEFAULT) {
        draw(workers_wanted);
        return;
    }
    WorkersTuner& tuner = tuners[kind];
    if (tuner.most() != workers_count()) tuner.reset(workers_count(), paced.load(std::memory_order_relaxed));
    const uint32_t workers = tuner.next();
    // The pool is started outside the frame's time: starting its threads takes longer than
    // several frames, and a probe charged with it would be judged lost.
    if (workers > 1) ensure_pool(workers);
    const auto began = std::chrono::steady_clock::now();
    draw(workers);
    const auto took = std::chrono::steady_clock::now() - began;
    tuner.measured(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
}

void workers_run(WorkerJob job, void* context, uint32_t count) {
    count = std::clamp(count, 1u, WORKERS_MAX);
    if (count == 1) {
        job(0, 1, context);
        return;
    }
    ensure_pool(count);
    pool->run(job, context, count);
}

void workers_run(WorkerJob job, void* context) { workers_run(job, context, workers_count()); }

// A job of one worker runs without the pool, whose count is then 1.
void workers_sync() {
    if (pool != nullptr && pool->count() > 1) pool->sync();
}

// ---- WorkersTuner ------------------------------------------------------------------------------

void WorkersTuner::reset(uint32_t most, bool paced_frames) {
    *this = WorkersTuner{};
    most_ = std::clamp(most, 1u, WORKERS_MAX);
    paced_ = paced_frames;
    // 1, 2, 3, 4, then every second count, then the most itself.
    for (uint32_t c = 1; c < most_ && rungs_ + 1 < RUNGS_MAX; c += c < 4 ? 1 : 2) ladder_[rungs_++] = c;
    ladder_[rungs_++] = most_;
    // From one worker up: on a machine whose cores are all busy more workers cost whole time
    // slices at every meeting point, and walking down from the most would draw dozens of such
    // frames first; on a quiet one the climb takes a few hundred fast frames.
    rung_ = 0;
    direction_ = 1;
}

uint64_t WorkersTuner::cost(uint64_t ns) const { return paced_ ? std::max(ns, PACED_FRAME_NS) : ns; }

uint32_t WorkersTuner::next() {
    if (rungs_ == 0) reset(1, false);
    if (probe_ < 0 && rungs_ > 1 && frames_ > PROBE_FRAMES && frames_ >= every_) {
        if ((direction_ < 0 && rung_ == 0) || (direction_ > 0 && rung_ + 1 == rungs_)) direction_ = -direction_;
        const int32_t side = direction_ < 0 ? int32_t(rung_) - 1 : int32_t(std::min(rung_ + leap_, rungs_ - 1));
        probe_ = side;
        probe_frames_ = 0;
        probe_sum_ns_ = 0;
    }
    return ladder_[probe_ >= 0 ? uint32_t(probe_) : rung_];
}

void WorkersTuner::measured(uint64_t ns) {
    if (probe_ < 0) {
        // The first frame on a count (or back on it) pays for waking its workers: not counted.
        if (frames_++ != 0) recent_ns_[frames_ % PROBE_FRAMES] = ns;
        return;
    }
    uint64_t recent_sum_ns = 0;
    for (uint64_t t : recent_ns_) recent_sum_ns += t;
    // One probe frame longer than the count in use's last PROBE_FRAMES frames together has lost
    // already (a woken worker waiting for a core on a busy machine): stop it at once rather than
    // draw the rest of it at that cost.
    const bool lost = ns > recent_sum_ns;
    if (!lost && probe_frames_++ == 0) return;   // settling: the same reason
    probe_sum_ns_ += ns;
    if (!lost && probe_frames_ <= PROBE_FRAMES) return;
    const uint64_t now = cost(recent_sum_ns / PROBE_FRAMES), there = cost(probe_sum_ns_ / PROBE_FRAMES);
    // More workers must be faster by more than 5 %; fewer need only be as fast (paced: as
    // surely within the time). A frame rate that wavers with the machine's other work then
    // settles on the fewer workers, which cost the machine less.
    const bool better = !lost && (uint32_t(probe_) < rung_ ? there <= now : there * 100 < now * 95);
    if (better) {
        rung_ = uint32_t(probe_);
        every_ = PROBE_EVERY_MIN;
        failures_ = 0;
        leap_ = 1;
    } else {
        // More workers can cost more at first and less further on (a meeting point's price
        // against the work each takes over): after a failed try upward the next one reaches
        // twice as far, until it has tried the most.
        if (uint32_t(probe_) > rung_) leap_ = !lost && uint32_t(probe_) + 1 < rungs_ ? leap_ * 2 : 1;
        direction_ = -direction_;
        if (lost) {
            every_ = PROBE_EVERY_LOST;   // a busy machine: look again only now and then
        } else if (++failures_ >= 2) {
            every_ = std::min(every_ * 2, PROBE_EVERY_MAX);
        }
    }
    frames_ = 0;
    probe_ = -1;
}
