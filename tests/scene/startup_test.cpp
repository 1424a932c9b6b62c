// The scene's messages within a whole start-up, run through glintorb-headless.
#include <string>

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

// A triangle and one vertex that no triangle uses.
const char LONELY_VERTEX[] = "tri 4 1\n0 0 0\n100 0 0\n0 100 0\n50 50 50\n1 3 0 1 2\n";

TEST(SceneStartup, NonColorableVerticesWaitForOneKey) {
    ScratchDir dir("scene-startup");
    dir.add_default_envmap();
    dir.write("tri.plg", LONELY_VERTEX);
    const std::string before_wait =
        "Fixing normals of polygon vectors...\nI found 1 non-colorable polygons.\n";

    // Only the mode key: the wait finds the console at its end, and start-up goes no further.
    RunResult ended = run_headless({"tri"}, "1", dir.path());
    EXPECT_EQ(ended.status, 1);
    EXPECT_NE(ended.out.find(before_wait), std::string::npos) << ended.out;
    EXPECT_EQ(ended.out.find("Fixing centers..."), std::string::npos) << ended.out;

    // One more key passes the wait; the next wait is the instructions'.
    RunResult passed = run_headless({"tri"}, "1k", dir.path());
    EXPECT_EQ(passed.status, 1);
    EXPECT_NE(passed.out.find(before_wait + "Fixing centers...\nFixing colors...\n"),
              std::string::npos)
        << passed.out;
    EXPECT_NE(passed.out.find("To abort, hit ESC.\n"), std::string::npos) << passed.out;
}

TEST(SceneStartup, LoaderRefusalPrintsBothLinesAndFails) {
    ScratchDir dir("scene-startup");
    dir.add_default_envmap();
    dir.write("far.plg", "far 1 0\n0 0 5000\n");
    RunResult r = run_headless({"far"}, "1", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Reading far with 1 vertexes and 0 polygons...\n"
                         "Trouble loading the Plg File:\n"
                         "There was a vertex coordinate beyond 4096 after scaling; "
                         "try a smaller scale.\n"),
              std::string::npos)
        << r.out;
    // The same model at a tenth of its size loads.
    RunResult scaled = run_headless({"far", "2", "2", "5", "0.1"}, "1", dir.path());
    EXPECT_NE(scaled.out.find("Centering objects..."), std::string::npos) << scaled.out;
}

}  // namespace
