// MP4 and WebM recordings read back through FFmpeg's libraries, against the GIFs of the same
// runs: the same frames at their exact times, a fraction of the size.
#include <gtest/gtest.h>

#include <filesystem>

#include "recording/gif_decode.h"
#include "recording/video_decode.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const std::string TURNTABLE = std::string(GLINTORB_BINARY_DIR) + "/bin/glintorb-turntable";

// Every frame of `video` against the GIF's frame of the same number.
void expect_gif_frames(const DecodedVideo& video, const DecodedGif& gif, double at_least_db) {
    ASSERT_EQ(video.rgb.size(), gif.frames.size());
    ASSERT_EQ(video.width, gif.width);
    ASSERT_EQ(video.height, gif.height);
    double worst = 99.0;
    for (size_t k = 0; k < gif.frames.size(); k++) {
        worst = std::min(worst, video_psnr(video.rgb[k], gif.frames[k].pixels, gif.frames[k].rgb));
    }
    EXPECT_GE(worst, at_least_db) << "the worst frame";
}

// What ffprobe says of a file: "nb_read_frames=N" and "duration=S" lines. Empty without it.
std::string ffprobe(const std::string& path) {
    RunResult probe = run_program("/usr/bin/env", {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                                   "-show_entries", "stream=nb_read_frames:format=duration", "-of",
                                                   "default=noprint_wrappers=1", path},
                                  "", ".");
    return probe.status == 0 ? probe.out : "";
}

// The knot's 180-frame turn at 640 x 480, 50 frames a second: a tenth of the GIF as MP4, a
// fifth as WebM, every frame above 35 dB, every frame at k / 50 s.
TEST(VideoTurntable, TheKnotsTurnIsAFractionOfItsGif) {
    ScratchDir dir("video_turntable");
    for (const char* name : {"turn.gif", "turn.mp4", "turn.webm"}) {
        RunResult run = run_program(TURNTABLE, {data_path("knot.plg"), name}, "", dir.path(), 120);
        ASSERT_EQ(run.status, 0) << name << run.err;
    }
    DecodedGif gif = gif_decode(dir.file("turn.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 180u);
    struct Case {
        const char* name;
        const char* codec;
        double share;   // of the GIF's size, at most
    };
    for (const Case& c : {Case{"turn.mp4", "h264", 0.1}, Case{"turn.webm", "vp9", 0.2}}) {
        SCOPED_TRACE(c.name);
        DecodedVideo video = video_decode(dir.file(c.name));
        ASSERT_TRUE(video.ok) << video.error;
        EXPECT_EQ(video.codec, c.codec);
        expect_gif_frames(video, gif, 35.0);
        for (size_t k = 0; k < video.times_s.size(); k++) EXPECT_NEAR(video.times_s[k], 0.02 * double(k), 1e-6) << k;
        EXPECT_NEAR(video.duration_s, 3.6, 1e-6);
        EXPECT_LE(double(fs::file_size(dir.file(c.name))), c.share * double(fs::file_size(dir.file("turn.gif"))));
        std::string probed = ffprobe(dir.file(c.name));
        if (probed.empty()) continue;   // no ffprobe here
        EXPECT_NE(probed.find("nb_read_frames=180\n"), std::string::npos) << probed;
        EXPECT_NE(probed.find("duration=3.600000\n"), std::string::npos) << probed;
    }
}

// At 60 presentations a second a GIF keeps every 2nd and rounds their delays to 3, 4, 3
// hundredths; the video keeps the same frames at their exact times, 2 / 60 s apart, and an odd
// width is coded one column wider.
TEST(VideoRecord, KeepsTheGifsFramesAtTheirExactTimes) {
    ScratchDir dir("video_record");
    dir.add_default_envmap();
    for (const char* width : {"", "161"}) {
        SCOPED_TRACE(width);
        std::vector<std::string> args = {"--fit", "--keys", "1:+right,20:+esc", "--record", "1-20:a.gif",
                                         "--record", "1-20:a.mp4", "--record", "1-20:a.webm"};
        if (*width) args.insert(args.end(), {"--record-width", width});
        args.insert(args.end(), {"--", data_path("torus.plg")});
        RunResult run = run_headless(args, "1 ", dir.path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        DecodedGif gif = gif_decode(dir.file("a.gif"));
        ASSERT_TRUE(gif.ok) << gif.error;
        ASSERT_EQ(gif.frames.size(), 10u);
        for (const char* name : {"a.mp4", "a.webm"}) {
            SCOPED_TRACE(name);
            DecodedVideo video = video_decode(dir.file(name));
            ASSERT_TRUE(video.ok) << video.error;
            ASSERT_EQ(video.rgb.size(), 10u);
            for (size_t k = 0; k < video.times_s.size(); k++) {
                EXPECT_NEAR(video.times_s[k], double(2 * k) / 60.0, 1e-3) << k;   // WebM counts milliseconds
            }
            EXPECT_NEAR(video.duration_s, 20.0 / 60.0, 1e-3);
            if (*width) {
                EXPECT_EQ(video.width, 162);
                continue;
            }
            expect_gif_frames(video, gif, 35.0);
        }
    }
}

}  // namespace
