// The solid view end to end: the bundled cube through glintorb-headless, its screenshots
// checked for the model at the centre, background round it and no pixel left over from
// earlier frames after the camera turns away and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/common/png_image.h"
#include "support/support.h"

namespace {

struct Shot {
    IndexedImage image;
    unsigned char at(int x, int y) const { return image.pixels[size_t(y * image.width + x)]; }
};

Shot load_shot(const std::string& path) {
    Shot shot;
    std::string error;
    EXPECT_TRUE(png_read_indexed(path, shot.image, &error)) << path << ": " << error;
    return shot;
}

// Mode 1 (320 x 200), a 20-unit zoom step. V is held for frames 1 to 19 (the camera backs off
// from 150 to 530, so the whole cube is in view), Right for frames 21 to 40 (40 degrees), Left
// for frames 41 to 60 (back to the start), then Escape.
TEST(SolidRun, CubeAtTheCentreWithNothingLeftOver) {
    ScratchDir dir("solid-run");
    dir.add_default_envmap();
    dir.write("cube.plg", read_file(data_path("cube.plg")));
    const RunResult run = run_headless(
        {"--ticks-per-frame", "1", "--keys", "0:+v,19:-v,20:+right,40:-right,40:+left,60:-left,61:+esc",
         "--shot", "20:" + dir.file("start.png"), "--shot", "40:" + dir.file("turned.png"),
         "--shot", "60:" + dir.file("back.png"), "--", "cube", "2", "2", "20"},
        "1 ", dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Distance: 530, theta:0, phi:60"), std::string::npos) << run.out;

    const Shot start = load_shot(dir.file("start.png"));
    const Shot turned = load_shot(dir.file("turned.png"));
    const Shot back = load_shot(dir.file("back.png"));
    for (const Shot* s : {&start, &turned}) {
        ASSERT_EQ(s->image.width, 320);
        ASSERT_EQ(s->image.height, 200);
        // The model covers the centre; a margin of 40 columns and 10 rows round it shows
        // only the background, colour 0.
        EXPECT_NE(s->at(159, 99), 0);
        int covered = 0;
        for (int y = 0; y < 200; y++) {
            for (int x = 0; x < 320; x++) {
                const bool margin = x < 40 || x >= 280 || y < 10 || y >= 190;
                if (margin) {
                    ASSERT_EQ(s->at(x, y), 0) << "pixel (" << x << ", " << y << ")";
                } else if (s->at(x, y) != 0) {
                    covered++;
                }
            }
        }
        EXPECT_GT(covered, 5000);   // a solid face, not a few stray pixels
    }
    EXPECT_NE(start.image.pixels, turned.image.pixels);   // the turn shows
    // Back at the starting view, the screen is exactly the starting picture: every pixel the
    // turned frames drew outside it has been cleared.
    EXPECT_EQ(start.image.pixels, back.image.pixels);
}

}  // namespace
