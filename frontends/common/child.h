// Child processes, run one way for every program: another program (the tools run
// glintorb-headless and glintorb-mkenv, a front end runs glintorb-import, the tests run the
// programs as a user would) or a function of this one in a forked copy (glintorb-import's
// reader and pipeline, which meet untrusted files). The limits on a child (wall-clock time,
// processor time, address space, the output kept) are ChildLimits, applied here and nowhere
// else. A child ends with the process that started it, however that ends, so a tool stopped at
// its time limit leaves nothing running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The most of each stream a child's run keeps by default: a child writing without end cannot
// take all memory before its time runs out.
constexpr size_t CHILD_OUTPUT_KEPT = size_t(64) << 20;

struct ChildLimits {
    int timeout_ms = 0;                      // wall-clock time; past it the child is killed (0: none)
    double cpu_seconds = 0;                  // processor time; past it SIGXCPU ends the child (0: none)
    uint64_t memory_mb = 0;                  // address space (0: none; see child_limits_memory)
    size_t output_kept = CHILD_OUTPUT_KEPT;  // of each collected stream; the rest is read and dropped
    bool stop_when_cut = false;              // past output_kept the child is killed instead
};

struct ChildOptions {
    std::string dir;                         // the child's folder (empty: this one)
    std::string input;                       // its standard input
    std::vector<std::string> environment;    // "NAME=VALUE", each replacing NAME's value
    bool share_output = false;               // it writes to this process's standard output and
                                             // error instead of having them collected
    int umask = -1;                          // the file mode mask it runs under (-1: this one's)
    bool core_dump = true;                   // false: a crash leaves no core file
    ChildLimits limits;
    std::function<void()> waiting;           // called about ten times a second while it runs
    // Called each time more of its standard output (for child_call: the reply) has come, with
    // all of it collected so far; it may take a part it has dealt with from the front.
    std::function<void(std::string& out)> taking;
};

struct ChildResult {
    int status = -1;        // exit status, 128 + signal number, or -1 when the time ran out
    bool timed_out = false;
    std::string out;        // standard output (for child_call: the reply)
    std::string err;        // standard error
    bool cut = false;       // out or err reached output_kept
};

// Runs `program` (a path, never through a shell) with `args`, with this process's environment
// changed by options.environment. Status 127 when it cannot be started, 126 when its folder
// cannot be entered.
ChildResult child_run(const std::string& program, const std::vector<std::string>& args,
                      const ChildOptions& options = {});

// Runs `body` in a forked copy of this process, under the same options: what it writes to
// `reply_fd` comes back as `out`, its standard streams are this process's, and it ends with
// the status `body` returns. Only for a process that runs no other threads at the time.
ChildResult child_call(const std::function<int(int reply_fd)>& body, const ChildOptions& options = {});

// Whether ChildLimits::memory_mb is in force: not under AddressSanitizer, which reserves more
// address space than any limit allows.
bool child_limits_memory();
