// The worker pool: count - 1 threads that sleep on a barrier between frames and the calling
// thread as worker 0. Started at the first frame drawn with more than one worker, restarted
// only when the count changes, ended with the program.
#include "render/workers.h"

#include <barrier>
#include <memory>
#include <thread>
#include <vector>

namespace {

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
    // thread after the phase completes (std::barrier's arrive_and_wait synchronises with the
    // completion of its phase).
    void run(WorkerJob job, void* context) {
        job_ = job;
        context_ = context;
        start_.arrive_and_wait();
        job(0, count_, context);
        done_.arrive_and_wait();
    }

    void sync() { phase_.arrive_and_wait(); }

private:
    // A worker sleeps in the start barrier between frames: std::barrier blocks in the kernel
    // once a short spin finds the phase unfinished, so an idle pool costs nothing.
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
    std::barrier<> start_, phase_, done_;
    std::vector<std::thread> threads_;
    WorkerJob job_ = nullptr;   // written by the caller before the start barrier only
    void* context_ = nullptr;
};

std::unique_ptr<Pool> pool;

}  // namespace

uint32_t workers_default_count() {
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 1;
    return cores < WORKERS_MAX ? cores : WORKERS_MAX;
}

void workers_set_count(uint32_t count) {
    if (count < 1) count = 1;
    if (count > WORKERS_MAX) count = WORKERS_MAX;
    workers_wanted = count;
    if (pool && pool->count() != count) pool.reset();
}

uint32_t workers_count() { return workers_wanted != 0 ? workers_wanted : workers_default_count(); }

void workers_run(WorkerJob job, void* context) {
    const uint32_t count = workers_count();
    if (count == 1) {
        job(0, 1, context);
        return;
    }
    if (!pool || pool->count() != count) pool = std::make_unique<Pool>(count);
    pool->run(job, context);
}

void workers_sync() {
    if (pool && workers_count() > 1) pool->sync();
}
