// The monitor hand-off between the program thread and the window thread: each post waits
// until the window thread has acted on it, and none waits once that thread has stopped. A
// post that never returns fails the test within seconds instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "frontends/common/handoff.h"

namespace {

// Waits up to two seconds for `ready`; says whether it came.
template <class Ready>
bool within_seconds(Ready ready) {
    for (int i = 0; i < 2000 && !ready(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ready();
}

// The program thread's side of a test: runs `posts` on a thread of its own and counts the
// posts that have returned. On the way out it stops the window side and waits for the thread,
// so a failed assertion leaves nothing blocked; a thread still blocked even then is left
// behind (with the hand-off it uses) and reported, rather than joined for ever.
class ProgramThread {
public:
    template <class Posts>
    ProgramThread(std::shared_ptr<MonitorHandoff> handoff, Posts posts)
        : handoff_(std::move(handoff)), returned_(std::make_shared<std::atomic<int>>(0)),
          done_(std::make_shared<std::atomic<bool>>(false)) {
        thread_ = std::thread([h = handoff_, returned = returned_, done = done_, posts] {
            posts(*h, *returned);
            *done = true;
        });
    }
    ~ProgramThread() {
        handoff_->stopped();
        if (within_seconds([&] { return done_->load(); })) {
            thread_.join();
        } else {
            ADD_FAILURE() << "a post still waits after the window thread stopped";
            thread_.detach();
        }
    }
    int returned() const { return *returned_; }
    bool finished() const { return *done_; }

private:
    std::shared_ptr<MonitorHandoff> handoff_;
    std::shared_ptr<std::atomic<int>> returned_;
    std::shared_ptr<std::atomic<bool>> done_;
    std::thread thread_;
};

// The program's posts of one run: a mode of width x height, a frame, the end, each counted in
// `returned` once it has returned.
auto mode_frame_end(int width, int height) {
    return [width, height](MonitorHandoff& h, std::atomic<int>& returned) {
        h.post_mode(width, height);
        returned = 1;
        h.post_frame();
        returned = 2;
        h.post_end();
        returned = 3;
    };
}

TEST(MonitorHandoff, PostsWaitForTheWindowThread) {
    auto handoff = std::make_shared<MonitorHandoff>();
    ProgramThread program(handoff, mode_frame_end(320, 200));

    ASSERT_TRUE(within_seconds([&] { return handoff->pending().mode; }));
    MonitorHandoff::Work work = handoff->pending();
    EXPECT_EQ(work.width, 320);
    EXPECT_EQ(work.height, 200);
    EXPECT_FALSE(work.frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(program.returned(), 0) << "the mode set returned before it was applied";
    handoff->mode_applied();

    ASSERT_TRUE(within_seconds([&] { return handoff->pending().frame; }));
    EXPECT_FALSE(handoff->pending().mode);
    EXPECT_EQ(program.returned(), 1);
    handoff->frame_shown();

    ASSERT_TRUE(within_seconds([&] { return handoff->pending().end; }));
    EXPECT_EQ(program.returned(), 2);
    handoff->stopped();
    EXPECT_TRUE(within_seconds([&] { return program.finished(); }));
    EXPECT_EQ(program.returned(), 3);
}

TEST(MonitorHandoff, NothingWaitsOnceTheWindowThreadHasStopped) {
    auto handoff = std::make_shared<MonitorHandoff>();
    handoff->stopped();
    ProgramThread program(handoff, mode_frame_end(640, 480));
    EXPECT_TRUE(within_seconds([&] { return program.finished(); }))
        << "posts after the stop still wait; " << program.returned() << " returned";
    EXPECT_EQ(program.returned(), 3);
}

}  // namespace

namespace {

// The window thread's wait for the program's next frame (while a gesture owes frames): it
// comes back with the frame as soon as one is posted, and with nothing at its deadline.
TEST(MonitorHandoff, WaitForWorkReturnsWithTheNextFrameOrAtItsDeadline) {
    using Clock = std::chrono::steady_clock;
    auto handoff = std::make_shared<MonitorHandoff>();
    MonitorHandoff::Work idle = handoff->wait_for_work(Clock::now() + std::chrono::milliseconds(20));
    EXPECT_FALSE(idle.frame || idle.mode || idle.end);

    ProgramThread program(handoff, [](MonitorHandoff& h, std::atomic<int>& returned) {
        h.post_frame();
        returned = 1;
    });
    MonitorHandoff::Work work = handoff->wait_for_work(Clock::now() + std::chrono::seconds(10));
    EXPECT_TRUE(work.frame);
    EXPECT_EQ(program.returned(), 0) << "the frame waits until it is shown";
    handoff->frame_shown();
    EXPECT_TRUE(within_seconds([&] { return program.returned() == 1; }));
}

}  // namespace
