// The fast per-frame routines against their plain reference versions: for every bundled model,
// every mode, both views and a table of cameras, each frame drawn both ways must come out the
// same byte for byte, with the same dirty band.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/stage.h"
#include "render/reference.h"
#include "support/support.h"

namespace {

// Cameras as the loop would reach them, in order: th and phi in degrees, the distance in
// percent of start-up's (1.5 times the model's radius). They include a pole (phi 0), a view
// from below (phi beyond 90), angles past a half turn either way, a far view, and close ones
// where corners reach or pass the eye plane and project far outside the frame.
struct Camera {
    int32_t th, phi, distance_percent;
};
const Camera CAMERAS[] = {
    {0, 60, 100},   {2, 60, 100},    {90, 30, 100},  {200, 120, 150}, {-300, 170, 100},
    {45, -60, 300}, {358, 0, 100},   {123, 77, 40},  {270, 90, 70},   {-91, 135, 55},
    {17, 3, 25},    {242, 5, 100},   {-180, -90, 120}, {360, 360, 100},
};

struct Frame {
    std::vector<unsigned char> pixels;
    int32_t topy, bottomy, oldtopy, oldbottomy;
};

Frame grab() {
    return {std::vector<unsigned char>(w_screen, w_screen + size_t(screen->Width) * screen->Height),
            topy, bottomy, oldtopy, oldbottomy};
}

// One frame from the band state `before`, on a cleared frame buffer, drawn as the loop draws it.
Frame draw(const Frame& before, bool solid, bool reference) {
    std::memset(w_screen, 0, size_t(screen->Width) * screen->Height);
    topy = before.topy;
    bottomy = before.bottomy;
    oldtopy = before.oldtopy;
    oldbottomy = before.oldbottomy;
    setup_view();
    if (solid) {
        (reference ? rotate_katheta_reference : rotate_katheta)();
        (reference ? drawpolys_reference : drawpolys)();
    } else {
        (reference ? drawwirepolys_reference : drawwirepolys)();
    }
    return grab();
}

// Where two frames first differ, for the failure message.
std::string first_difference(const Frame& a, const Frame& b) {
    for (size_t i = 0; i < a.pixels.size(); i++) {
        if (a.pixels[i] != b.pixels[i]) {
            return "pixel (" + std::to_string(i % screen->Width) + ", " + std::to_string(i / screen->Width) +
                   "): reference " + std::to_string(a.pixels[i]) + ", fast " + std::to_string(b.pixels[i]);
        }
    }
    return "bands: reference " + std::to_string(a.topy) + ".." + std::to_string(a.bottomy) + ", fast " +
           std::to_string(b.topy) + ".." + std::to_string(b.bottomy);
}

class FramesMatchReference : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(stage_envmap(default_envmap_path().c_str())); }
    void TearDown() override { stage_release_display(); }
};

TEST_P(FramesMatchReference, EveryModeViewAndCamera) {
    const std::string model = GetParam();
    ASSERT_TRUE(stage_model(data_path(model + ".plg").c_str()));
    const int32_t start_distance = mi;
    int drawn_frames = 0;
    for (const StageMode& m : STAGE_MODES) {
        ASSERT_TRUE(stage_display(m.mode)) << m.name;
        for (bool solid : {true, false}) {
            Frame state = grab();
            for (const Camera& c : CAMERAS) {
                th = c.th;
                phi = c.phi;
                mi = start_distance * c.distance_percent / 100;
                const Frame expected = draw(state, solid, true);
                const Frame actual = draw(state, solid, false);
                const std::string where = model + " " + m.name + (solid ? " solid" : " wire") + " th " +
                                          std::to_string(c.th) + " phi " + std::to_string(c.phi) + " mi " +
                                          std::to_string(mi);
                ASSERT_TRUE(expected.pixels == actual.pixels && expected.topy == actual.topy &&
                            expected.bottomy == actual.bottomy && expected.oldtopy == actual.oldtopy &&
                            expected.oldbottomy == actual.oldbottomy)
                    << where << ": " << first_difference(expected, actual);
                if (expected.topy <= expected.bottomy) drawn_frames++;
                state = actual;
            }
        }
    }
    // The table did draw: most cameras see part of the model.
    EXPECT_GT(drawn_frames, int(std::size(STAGE_MODES) * 2 * std::size(CAMERAS) / 2));
}

INSTANTIATE_TEST_SUITE_P(BundledModels, FramesMatchReference, ::testing::ValuesIn(STAGE_MODELS),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
