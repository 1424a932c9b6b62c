// The child runner's limits and options, on programs and on functions run in a forked copy.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "frontends/common/child.h"
#include "support/support.h"

namespace {

// Gives 0 when a single write takes the whole text and 3 otherwise, so a child body can return it
// as its exit status. A short write counts as a failure and is not retried.
int write_text(int fd, const std::string& text) { return write(fd, text.data(), text.size()) == ssize_t(text.size()) ? 0 : 3; }

TEST(ChildCall, TheReplyAndTheStatusComeBack) {
    // A full write adds 0, so the status is 5; a failed one would make it 8.
    ChildResult r = child_call([](int fd) { return write_text(fd, "a reply") + 5; });
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "a reply");
    EXPECT_FALSE(r.timed_out);
    ChildResult crashed = child_call([](int) -> int { std::abort(); });
    EXPECT_EQ(crashed.status, 128 + SIGABRT);
    int calls = 0;
    ChildOptions options;
    options.waiting = [&calls] { calls++; };
    // The child sleeps 350 ms, which at ten calls a second leaves room for about three; asking for
    // two allows some slack. usleep returns 0, which becomes the status.
    EXPECT_EQ(child_call([](int) { return usleep(350'000); }, options).status, 0);
    EXPECT_GE(calls, 2) << "called about ten times a second while it runs";
}

// Each limit on its own, on a child that would go past it.
TEST(ChildCall, EachLimitEndsAChildThatGoesPastIt) {
    struct Case {
        const char* name;
        ChildLimits limits;
        std::function<int(int)> body;
        int status;
        bool timed_out, cut;
    };
    // The cases pass 0 for the processor and memory limits they do not exercise, and expect
    // neither to end the child.
    auto limits = [](int timeout_ms, double cpu, uint64_t memory_mb, size_t kept, bool stop) {
        ChildLimits l;
        l.timeout_ms = timeout_ms;
        l.cpu_seconds = cpu;
        l.memory_mb = memory_mb;
        l.output_kept = kept;
        l.stop_when_cut = stop;
        return l;
    };
    auto spin = [](int) {
        // volatile keeps the compiler from dropping the loop, which must really burn processor
        // time; a sleeping child would not.
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
        return 0;
    };
    auto allocate = [](int) {
        try {
            std::vector<char*> blocks;
            for (;;) {
                blocks.push_back(new char[16 << 20]);
                // Writing to each 16 MiB block makes its pages really used, not just reserved.
                std::memset(blocks.back(), 1, 16 << 20);
            }
        } catch (const std::bad_alloc&) {
            return 9;
        }
    };
    auto flood = [](int fd) {
        std::string block(1 << 16, 'x');
        for (;;) {
            // Status 3 would mean the pipe failed first; the case expects the kill signal instead.
            if (write_text(fd, block) != 0) return 3;
        }
    };
    // The 20000 ms timeouts are only a backstop: a child ended by one would also break the 10
    // second bound below.
    std::vector<Case> cases = {
        {"wall-clock time", limits(200, 0, 0, CHILD_OUTPUT_KEPT, false), [](int) { return sleep(30); }, -1, true, false},
        {"processor time", limits(20000, 1, 0, CHILD_OUTPUT_KEPT, false), spin, 128 + SIGXCPU, false, false},
        {"output, stopped", limits(20000, 0, 0, 1 << 20, true), flood, 128 + SIGKILL, false, true},
    };
    // Without a working memory limit, allocate would keep taking memory until the timeout, so the
    // case is added only where the limit is available.
    if (child_limits_memory()) {
        cases.push_back({"memory", limits(20000, 0, 256, CHILD_OUTPUT_KEPT, false), allocate, 9, false, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildOptions options;
        options.limits = c.limits;
        auto start = std::chrono::steady_clock::now();
        ChildResult r = child_call(c.body, options);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.timed_out, c.timed_out);
        EXPECT_EQ(r.cut, c.cut);
        EXPECT_LE(r.out.size(), c.limits.output_kept);
        EXPECT_LT(seconds, 10.0);
    }
}

TEST(ChildRun, TheFolderTheMaskTheEnvironmentAndSharedOutput) {
    ScratchDir dir("child_options");
    ChildOptions options;
    options.dir = dir.path();
    // Octal, which the shell's umask prints as 0027.
    options.umask = 027;
    options.environment = {"GLINTORB_CHILD_TEST=set"};
    ChildResult r = child_run("/bin/sh", {"-c", "umask; pwd; echo $GLINTORB_CHILD_TEST; echo said >&2"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0027\n" + dir.path() + "\nset\n");
    EXPECT_EQ(r.err, "said\n");
    options.dir = dir.file("missing");
    // /bin/true itself would exit with 0, so 126 shows that the missing folder stopped the run.
    EXPECT_EQ(child_run("/bin/true", {}, options).status, 126);
    // Shared output is not collected; the child's end is still seen at once.
    ChildOptions shared;
    shared.share_output = true;
    auto start = std::chrono::steady_clock::now();
    ChildResult quiet = child_run("/bin/sh", {"-c", "exit 4"}, shared);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(quiet.status, 4);
    EXPECT_EQ(quiet.out, "");
    EXPECT_LT(seconds, 2.0);
}

}  // namespace
