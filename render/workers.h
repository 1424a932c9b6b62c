// The renderer's worker pool: a few threads started once and reused for every frame, which
// draw a frame's bands (and do its other per-frame work) side by side. The only place in the
// program's logic that uses threads.
//
// The front end chooses the number of workers before the program runs (workers_set_count);
// the draw routines (solid.cpp, wire.cpp) hand each frame's work to the pool with
// workers_run. With one worker everything runs on the calling thread, as on the DOS machine.
#pragma once

#include <cstdint>

constexpr uint32_t WORKERS_MAX = 16;   // the most workers a frame is split among

// The number of workers the program draws with, 1..WORKERS_MAX (a larger or smaller count is
// held there). Set by the front end before the program starts (--threads) and by tests; the
// default is the machine's number of cores, at most WORKERS_MAX. Not to be called while a
// frame is being drawn.
void workers_set_count(uint32_t count);
uint32_t workers_count();
// The machine's number of cores, at most WORKERS_MAX and at least 1: the default count.
uint32_t workers_default_count();

// Runs job(index, count, context) for index 0 .. count - 1, each on a worker of its own (index 0
// on the calling thread), and returns once all have returned. count is workers_count().
// Everything a job writes before returning is seen by the caller afterwards, and everything
// the caller wrote before the call is seen by every job.
using WorkerJob = void (*)(uint32_t index, uint32_t count, void* context);
void workers_run(WorkerJob job, void* context);

// Inside a job: waits until every worker of the job has reached this point (the same number
// of times), so what each wrote before it is seen by all after it.
void workers_sync();
