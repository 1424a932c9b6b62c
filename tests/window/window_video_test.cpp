// F9 in the window under a virtual X server with its default format, the MP4 read back through
// FFmpeg's libraries.
#include <gtest/gtest.h>

#include <filesystem>

#include "recording/video_decode.h"
#include "window/window_run.h"

namespace {

// The recording plays: H.264 frames of the window's 320 x 240 picture, every 2nd refresh of
// 60 Hz at its own time, the last one the picture on the screen.
TEST_F(WindowRunTest, F9RecordsAnMp4ThatPlays) {
    ASSERT_NO_FATAL_FAILURE(start("1"));
    run->key_down("Right");
    pause_ms(200);
    run->tap("F9");
    pause_ms(600);
    run->key_up("Right");
    pause_ms(300);
    Capture window_picture = shot();
    run->tap("F9");
    std::string path = dir.file("glintorb-0001.mp4");
    for (int i = 0; i < 100 && !std::filesystem::exists(path); i++) pause_ms(20);
    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
    EXPECT_NE(run->err().find("recording saved as glintorb-0001.mp4"), std::string::npos) << run->err();

    DecodedVideo video = video_decode(path);
    ASSERT_TRUE(video.ok) << video.error;
    EXPECT_EQ(video.codec, "h264");
    ASSERT_EQ(video.width, 320);
    ASSERT_EQ(video.height, 240);
    EXPECT_GT(video.rgb.size(), 5u) << "most of a second of a turning model";
    // Frames stand a whole number of refreshes apart, at least 2 (more where a loaded machine
    // missed one).
    for (size_t k = 1; k < video.times_s.size(); k++) {
        double apart = (video.times_s[k] - video.times_s[k - 1]) * 60.0;
        EXPECT_NEAR(apart, std::round(apart), 0.06) << k;
        EXPECT_GE(apart, 1.9) << k;
    }
    // The last frame is the still picture on the screen, within the coding's error.
    const std::vector<uint8_t>& last = video.rgb.back();
    double squares = 0.0;
    for (int y = 0; y < video.height; y++) {
        for (int x = 0; x < video.width; x++) {
            const uint8_t* shown = window_picture.at(int((x + 0.5) * window_picture.width / video.width),
                                                     int((y + 0.5) * window_picture.height / video.height));
            for (int c = 0; c < 3; c++) {
                double d = double(shown[c]) - double(last[3 * (size_t(y) * video.width + x) + c]);
                squares += d * d;
            }
        }
    }
    double mse = squares / (3.0 * video.width * video.height);
    EXPECT_GT(10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9)), 30.0);
}

}  // namespace
