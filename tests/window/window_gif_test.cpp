// F9 in the window under a virtual X server, the recording read back through giflib.
#include <gtest/gtest.h>

#include <filesystem>

#include "recording/gif_decode.h"
#include "window/window_run.h"

namespace {

// F9 records what the window shows: the title says so while it records, standard error where
// the file went, and the GIF's 320 x 240 frames (--record-format gif) are the window's picture
// pixel for pixel.
TEST_F(WindowRunTest, F9RecordsWhatTheWindowShows) {
    ASSERT_NO_FATAL_FAILURE(start("1", {"--record-format", "gif", "torus"}));
    run->key_down("Right");
    pause_ms(200);
    run->tap("F9");
    std::string title;
    for (int i = 0; i < 100 && title.find("recording") == std::string::npos; i++) {
        pause_ms(20);
        title = run->window_title(window);
    }
    EXPECT_NE(title.find(" - recording glintorb-0001.gif"), std::string::npos) << title;
    pause_ms(500);
    run->key_up("Right");
    pause_ms(300);
    Capture window_picture = shot();   // still: the recording's last frame
    run->tap("F9");
    std::string path = dir.file("glintorb-0001.gif");
    for (int i = 0; i < 100 && !std::filesystem::exists(path); i++) pause_ms(20);
    for (int i = 0; i < 100 && run->window_title(window).find("recording") != std::string::npos; i++) pause_ms(20);
    EXPECT_EQ(run->window_title(window).find("recording"), std::string::npos);
    run->tap("Escape");
    ASSERT_NO_FATAL_FAILURE(expect_clean_end());
    EXPECT_NE(run->err().find("recording to glintorb-0001.gif"), std::string::npos) << run->err();
    EXPECT_NE(run->err().find("recording saved as glintorb-0001.gif"), std::string::npos) << run->err();

    DecodedGif gif = gif_decode(path);
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.width, 320);
    ASSERT_EQ(gif.height, 240);
    EXPECT_GT(gif.frames.size(), 5u) << "about half a second of a turning model at 60 Hz, every 2nd frame";
    int total_cs = 0;
    for (const DecodedFrame& frame : gif.frames) {
        EXPECT_GE(frame.delay_cs, 2);
        total_cs += frame.delay_cs;
    }
    EXPECT_GT(total_cs, 60) << "the recording lasted about a second";
    const DecodedFrame& last = gif.frames.back();
    int wrong = 0;
    for (int y = 0; y < gif.height; y++) {
        for (int x = 0; x < gif.width; x++) {
            const uint8_t* shown = window_picture.at(int((x + 0.5) * window_picture.width / gif.width),
                                                     int((y + 0.5) * window_picture.height / gif.height));
            const uint8_t* recorded = &last.rgb[3 * last.pixels[size_t(y) * 320 + size_t(x)]];
            if (shown[0] != recorded[0] || shown[1] != recorded[1] || shown[2] != recorded[2]) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
