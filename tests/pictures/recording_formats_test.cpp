// Which recordings a build makes: MP4 and WebM where it has FFmpeg's libraries, a refusal up
// front (status 2) where it has not.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/support.h"

namespace fs = std::filesystem;

namespace {

TEST(RecordingFormats, VideosWhereBuiltAndARefusalElsewhere) {
    ScratchDir dir("recording_formats");
    dir.add_default_envmap();
    struct Case {
        std::vector<std::string> args;   // for glintorb-headless, or the turntable's (first "turntable")
        const char* file;
    };
    const std::string turntable = std::string(GLINTORB_BINARY_DIR) + "/bin/glintorb-turntable";
    const Case cases[] = {
        {{"--keys", "1:+right,4:+esc", "--record", "1-4:short.mp4", "--", data_path("cube.plg")}, "short.mp4"},
        {{"--keys", "1:+right,4:+esc", "--record", "1-4:SHORT.WEBM", "--", data_path("cube.plg")}, "SHORT.WEBM"},
        {{"turntable", data_path("cube.plg"), "turn.mp4", "--step", "90"}, "turn.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RunResult run;
        if (c.args[0] == "turntable") {
            if (!fs::exists(turntable)) continue;   // built with GIF or video recording only
            run = run_program(turntable, std::vector<std::string>(c.args.begin() + 1, c.args.end()), "", dir.path());
        } else {
            run = run_headless(c.args, "1 ", dir.path());
        }
        if (GLINTORB_VIDEO_BUILT) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_GT(fs::file_size(dir.file(c.file)), 100u);
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find("this build has no MP4 or WebM recording (it was built without FFmpeg's libraries)"),
                      std::string::npos)
                << run.err;
            EXPECT_FALSE(fs::exists(dir.file(c.file)));
        }
    }
    // A quality beyond H.264's range (VP9's goes to 63) is refused before anything runs.
    if (!GLINTORB_VIDEO_BUILT) return;
    RunResult run = run_headless({"--record-quality", "60", "--record", "1-2:q.mp4", "--keys", "2:+esc", "--",
                                  data_path("cube.plg")},
                                 "1 ", dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "the program must not start";
    if (fs::exists(turntable)) {
        run = run_program(turntable, {data_path("cube.plg"), "q.mp4", "--quality", "60"}, "", dir.path());
        EXPECT_EQ(run.status, 2);
    }
    EXPECT_FALSE(fs::exists(dir.file("q.mp4")));
}

}  // namespace
