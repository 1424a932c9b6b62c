// Every number of workers draws the same frames: for every bundled model, every mode and both
// views, a turning run drawn as the loop draws it (the band carried from frame to frame, the
// drawn rows cleared again) gives the same pixels and the same dirty band, frame by frame,
// with 2, 3, 7 and 16 workers, paced or not, and the default count as with one. Frames are
// compared by a hash of their bytes and bands; one thread's frames are held against the plain
// reference by tests/perf/frames_test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/stage.h"
#include "render/workers.h"
#include "support/support.h"

namespace {

constexpr int FRAMES = 90;         // four degrees a frame: a whole turn
// WORKERS_DEFAULT: the pool chooses each frame's count, switching between them mid-run.
// Paced, the workers sleep at every meeting point instead of looking for work first.
struct Workers {
    uint32_t count;
    bool paced;
};
constexpr Workers COUNTS[] = {{2, false}, {3, true}, {7, false}, {16, false}, {16, true}, {WORKERS_DEFAULT, false}};

uint64_t frame_hash() {
    const size_t size = size_t(screen->Width) * screen->Height;
    uint64_t h = 0x9E3779B97F4A7C15u;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, w_screen + i, 8);
        h = (h ^ word) * 0x100000001B3u;
        h ^= h >> 29;
    }
    for (; i < size; i++) h = (h ^ w_screen[i]) * 0x100000001B3u;
    const int32_t band[4] = {topy, bottomy, oldtopy, oldbottomy};
    for (int32_t b : band) h = (h ^ uint32_t(b)) * 0x100000001B3u;
    return h;
}

// The hashes of a run from the model's start camera, turning and tilting a little each frame,
// with the distance swinging in and out so that corners come near the eye and far off.
std::vector<uint64_t> run(bool solid, uint32_t workers, bool paced = false) {
    workers_set_count(workers);
    workers_set_paced(paced);
    const int32_t start_distance = mi;
    th = 0;
    phi = 60;
    screen->VESAClearPage();
    topy = bottomy = oldtopy = oldbottomy = 0;
    std::vector<uint64_t> hashes;
    for (int f = 0; f < FRAMES; f++) {
        th = (th + 4 > 360) ? th + 4 - 360 : th + 4;
        phi = 60 + (f % 20) * 2 - 20;
        mi = start_distance * (60 + (f * 7) % 90) / 100;
        setup_view();
        if (solid) {
            rotate_katheta();
            drawpolys();
        } else {
            drawwirepolys();
        }
        hashes.push_back(frame_hash());
        if (bottomy > topy) {
            std::memset(w_screen + offst[topy], 0, size_t(bottomy - topy + 1) * screen->Width);
        } else {
            screen->VESAClearPage();
        }
    }
    mi = start_distance;
    return hashes;
}

class WorkersDrawTheSameFrames : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(stage_envmap(default_envmap_path().c_str())); }
    void TearDown() override {
        workers_set_count(1);
        workers_set_paced(false);
        stage_release_display();
    }
};

TEST_P(WorkersDrawTheSameFrames, EveryModeAndView) {
    const std::string model = GetParam();
    ASSERT_TRUE(stage_model(data_path(model + ".plg").c_str()));
    for (const StageMode& m : STAGE_MODES) {
        ASSERT_TRUE(stage_display(m.mode)) << m.name;
        for (bool solid : {true, false}) {
            const std::vector<uint64_t> one = run(solid, 1);
            for (const Workers& workers : COUNTS) {
                const std::vector<uint64_t> many = run(solid, workers.count, workers.paced);
                for (int f = 0; f < FRAMES; f++) {
                    ASSERT_EQ(one[f], many[f]) << model << " " << m.name << (solid ? " solid" : " wire")
                                               << ", " << workers.count << (workers.paced ? " paced" : "")
                                               << " workers: frame " << f << " differs";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BundledModels, WorkersDrawTheSameFrames, ::testing::ValuesIn(STAGE_MODELS),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
