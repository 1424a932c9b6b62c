// The renderer's worker pool: a few threads started once and reused for every frame, which
// draw a frame's bands (and do its other per-frame work) side by side. The only place in the
// program's logic that uses threads.
//
// The front end chooses the number of workers before the program runs (workers_set_count) and
// says whether it paces the program (workers_set_paced); the draw routines (solid.cpp,
// wire.cpp) draw each frame through workers_draw_frame, which picks its count, and hand its
// work to the pool with workers_run. With one worker everything runs on the calling thread, as on the
// DOS machine. Every count draws the same frame, byte for byte.
#pragma once

#include <cstdint>

constexpr uint32_t WORKERS_MAX = 16;   // the most workers a frame is split among

// workers_set_count's default: up to the machine's number of cores (workers_default_count),
// the number for each frame chosen by measuring (workers_draw_frame).
constexpr uint32_t WORKERS_DEFAULT = 0;

// The number of workers the program draws with. A count of 1..WORKERS_MAX (a larger one is held
// there) is used for every frame worth sharing, as --threads asks; WORKERS_DEFAULT, the start
// value, lets the pool choose. Set by the front end before the program starts and by tests.
// Not to be called while a frame is being drawn.
void workers_set_count(uint32_t count);
// The most workers a frame is drawn with: the count set, or by default the machine's.
uint32_t workers_count();
// The machine's number of cores, at most WORKERS_MAX and at least 1, asked of it once.
uint32_t workers_default_count();

// Whether a front end paces the program (a window or a page waiting for its display's
// refresh). Paced, a waiting worker sleeps at once instead of looking for work for a while
// first, and by default a frame is drawn on as few workers as draw it in a small part of a
// refresh: the workers' meeting points would cost more processor time than they save. Set
// before the program starts; unpaced is the start value.
void workers_set_paced(bool paced);

// The kinds of frame whose counts are chosen apart: their costs differ.
enum WorkerFrame : uint32_t { WORKER_FRAME_SOLID, WORKER_FRAME_WIRE, WORKER_FRAMES };

// Draws a frame of `kind` worth sharing: shared(count) when the frame's count is more than 1,
// else alone(). With a count set, the count is it; by default the pool times the frame towards
// the count it chose, and now and then tries a neighbouring count, keeping the one whose frames
// take least time (paced: the fewest within PACED_FRAME_NS). On the thread that draws.
void workers_draw_frame(WorkerFrame kind, void (*alone)(), void (*shared)(uint32_t workers));

// Runs job(index, count, context) for index 0 .. count - 1, each on a worker of its own (index 0
// on the calling thread), and returns once all have returned; count is 1..WORKERS_MAX (by
// default workers_count()). Everything a job writes before returning is seen by the caller
// afterwards, and everything the caller wrote before the call is seen by every job.
using WorkerJob = void (*)(uint32_t index, uint32_t count, void* context);
void workers_run(WorkerJob job, void* context, uint32_t count);
void workers_run(WorkerJob job, void* context);

// Inside a job: waits until every worker of the job has reached this point (the same number
// of times), so what each wrote before it is seen by all after it.
void workers_sync();

// ---- The choice of a frame's count, apart from the clock (tested on its own) -----------------

// A paced frame drawn within this time is drawn on as few workers as manage it: a sixtieth of
// a second leaves ample room beside it for the presentation.
constexpr uint64_t PACED_FRAME_NS = 4'000'000;

// Hill-climbs over a ladder of counts (1, 2, 3, 4, 6, 8, ... up to the most) by the measured
// time of frames: every so often it draws a few frames on a count up (the next, or after failed
// tries further: 1, 2, 4 ... rungs) or the next down and holds their mean against that of as
// many frames just before on the count in use (like against like: a worker kept off its core
// now and then weighs on both alike, where a long running mean beside a short probe would
// favour whichever is probed); when the probe was faster (by a margin, for more workers) it
// moves there, else it tries the other side, and after failing both ways it waits twice as
// long before the next try (up to a limit). Paced, every time under PACED_FRAME_NS counts as
// PACED_FRAME_NS, so among counts that manage it the fewest workers win.
class WorkersTuner {
public:
    // Starts over for counts up to `most` (1..WORKERS_MAX), at one worker.
    void reset(uint32_t most, bool paced);
    uint32_t most() const { return most_; }
    // The count for the next frame, then the time that frame took.
    uint32_t next();
    void measured(uint64_t ns);

private:
    static constexpr uint32_t RUNGS_MAX = 12;
    static constexpr uint32_t PROBE_FRAMES = 8;      // frames timed on each side (after one more to settle)
    static constexpr uint32_t PROBE_EVERY_MIN = 8;   // frames on a count before trying a neighbour
    static constexpr uint32_t PROBE_EVERY_MAX = 512;
    static constexpr uint32_t PROBE_EVERY_LOST = 4096;   // after a probe stopped as lost

    uint64_t cost(uint64_t ns) const;

    uint32_t most_ = 0;
    bool paced_ = false;
    uint32_t rungs_ = 0;
    uint32_t ladder_[RUNGS_MAX] = {};
    uint32_t rung_ = 0;             // the count in use: ladder_[rung_]
    uint64_t recent_ns_[PROBE_FRAMES] = {};   // its last frames' times, a ring
    uint32_t frames_ = 0;           // frames on it since the last probe or move
    uint32_t every_ = PROBE_EVERY_MIN;
    uint32_t failures_ = 0;         // probes in a row that found nothing better
    int32_t direction_ = -1;        // the side the next probe tries
    uint32_t leap_ = 1;             // rungs up the next probe upward goes
    int32_t probe_ = -1;            // the rung being tried, or -1
    uint32_t probe_frames_ = 0;
    uint64_t probe_sum_ns_ = 0;
};
