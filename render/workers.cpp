// The worker pool: count - 1 threads that wait on a barrier between frames and the calling
// thread as worker 0. Started at the first frame drawn with more than one worker, restarted
// only when the count changes, ended with the process.
#include "render/workers.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// How long a worker keeps looking for the next phase or frame before it sleeps. Waking a
// sleeping thread through the kernel takes tens of microseconds on a virtual machine's idle
// cores, more than a whole phase of a frame; a worker that has found no work for this long
// sleeps until it is woken.
constexpr std::chrono::microseconds SPIN_BEFORE_SLEEP{500};

// A barrier for `count` threads: the last to arrive releases the others. Each waiter first
// looks at the phase for SPIN_BEFORE_SLEEP, then sleeps in the kernel (atomic wait) until
// woken. Every write made before arriving is seen by every thread after it is released: each
// arrival is a release on `arrived_`, the last arrival acquires them all and releases the
// phase, which every waiter acquires.
class Barrier {
public:
    explicit Barrier(uint32_t count) : count_(count) {}

    void arrive_and_wait() {
        const uint32_t phase = phase_.load(std::memory_order_acquire);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
            arrived_.store(0, std::memory_order_relaxed);
            // Sequentially consistent with the sleepers' count: a waiter counts itself and
            // then reads the phase, the last arrival moves the phase and then reads the count,
            // so one of them always sees the other and no waiter sleeps through its release.
            phase_.fetch_add(1, std::memory_order_seq_cst);
            if (sleepers_.load(std::memory_order_seq_cst) != 0) phase_.notify_all();
            return;
        }
        // Looking, then looking between yields of the core (so that on a machine with more
        // threads than free cores the looking costs the working threads nothing), then sleep.
        for (uint32_t n = 0; n < 256; n++) {
            if (phase_.load(std::memory_order_acquire) != phase) return;
        }
        const auto give_up = std::chrono::steady_clock::now() + SPIN_BEFORE_SLEEP;
        for (uint32_t n = 1;; n++) {
            if (phase_.load(std::memory_order_acquire) != phase) return;
            std::this_thread::yield();
            if (n % 16 == 0 && std::chrono::steady_clock::now() > give_up) break;
        }
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        while (phase_.load(std::memory_order_seq_cst) == phase) phase_.wait(phase, std::memory_order_seq_cst);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    const uint32_t count_;
    std::atomic<uint32_t> arrived_{0};
    std::atomic<uint32_t> phase_{0};
    std::atomic<uint32_t> sleepers_{0};
};

uint32_t workers_wanted = 0;   // 0: not set, the default count

class Pool {
public:
    explicit Pool(uint32_t count) : count_(count), start_(count), phase_(count), done_(count) {
        for (uint32_t i = 1; i < count; i++) threads_.emplace_back([this, i] { serve(i); });
    }
    ~Pool() {
        job_ = nullptr;   // the threads see no job and end
        start_.arrive_and_wait();
        for (std::thread& t : threads_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    uint32_t count() const { return count_; }

    // The barriers order the job's memory: every write before an arrival is seen by every
    // thread after the phase completes.
    void run(WorkerJob job, void* context) {
        job_ = job;
        context_ = context;
        start_.arrive_and_wait();
        job(0, count_, context);
        done_.arrive_and_wait();
    }

    void sync() { phase_.arrive_and_wait(); }

private:
    // A worker waits in the start barrier between frames: asleep in the kernel once no frame
    // has come for SPIN_BEFORE_SLEEP, so an idle pool costs nothing.
    void serve(uint32_t index) {
        for (;;) {
            start_.arrive_and_wait();
            const WorkerJob job = job_;
            if (job == nullptr) return;
            job(index, count_, context_);
            done_.arrive_and_wait();
        }
    }

    const uint32_t count_;
    Barrier start_, phase_, done_;
    std::vector<std::thread> threads_;
    WorkerJob job_ = nullptr;   // written by the caller before the start barrier only
    void* context_ = nullptr;
};

// Never destroyed at the program's end: the program may end with `exit` on any thread (the
// window's thread ends it when the window fails, with the program thread anywhere, perhaps in
// a frame), and a destructor joining the workers there could wait for ever. Idle workers
// sleep in the kernel and end with the process. Replaced only by workers_set_count, between
// frames, on the thread that draws them.
Pool* pool = nullptr;

void replace_pool(uint32_t count) {
    delete pool;   // joins the old workers, all waiting for a frame
    pool = count > 1 ? new Pool(count) : nullptr;
}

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
    if (count < 1) count = 1;
    if (count > WORKERS_MAX) count = WORKERS_MAX;
    workers_wanted = count;
    if (pool != nullptr && pool->count() != count) replace_pool(1);
}

uint32_t workers_count() { return workers_wanted != 0 ? workers_wanted : workers_default_count(); }

void workers_run(WorkerJob job, void* context) {
    const uint32_t count = workers_count();
    if (count == 1) {
        job(0, 1, context);
        return;
    }
    if (pool == nullptr || pool->count() != count) replace_pool(count);
    pool->run(job, context);
}

void workers_sync() {
    if (pool != nullptr && workers_count() > 1) pool->sync();
}
