// GIF recordings: what giflib's decoder reads back is what went in, frame by frame and in
// time; changed rectangles and transparency; delays longer than a GIF frame can say.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "frontends/common/gif_encoder.h"
#include "frontends/common/recorder.h"
#include "frontends/common/picture_scale.h"
#include "frontends/common/png_image.h"
#include "platform/video.h"
#include "recording/gif_decode.h"
#include "support/support.h"
#include "support/screens.h"

namespace {

// Builds 256 RGB triples whose bytes wrap modulo 256: at i = 40 with shift 0, blue is 280 - 256 =
// 24. A different shift alters red and blue in every entry, so two ramps never share a colour at
// the same index.
std::vector<uint8_t> ramp_palette(int shift) {
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 256; i++) {
        rgb[size_t(3 * i)] = uint8_t(i + shift);
        rgb[size_t(3 * i + 1)] = uint8_t(255 - i);
        rgb[size_t(3 * i + 2)] = uint8_t(i * 7 + shift);
    }
    return rgb;
}

// What one frame must look like once decoded: a full canvas of indices and the 768-byte palette
// they are shown with, whatever smaller rectangle the file stores for it.
struct Picture {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> rgb;
};

// Each picture is made by editing the previous one, because the encoder stores differences: the
// order of the pushes decides which rectangle, palette and transparency every frame should get.
// The decoded frames are checked first as whole canvases, then by the rectangles stored in the
// file.
TEST(GifFile, FramesComeBackAsTheyWentInWithChangedRectanglesAndTransparency) {
    const int W = 40, H = 30;
    std::vector<uint8_t> rgb = ramp_palette(0), other = ramp_palette(9);
    std::vector<Picture> pictures;
    Picture p{std::vector<uint8_t>(W * H), rgb};
    for (int i = 0; i < W * H; i++) p.pixels[size_t(i)] = uint8_t(i % 7);
    pictures.push_back(p);                                     // 0: the whole canvas
    for (int y = 5; y < 9; y++) {
        for (int x = 10; x < 14; x++) p.pixels[size_t(y * W + x)] = uint8_t(200 + (x & 1));
    }
    // Index 251 gets back its earlier value, 251 % 7 = 6, so the rectangle holds a pixel equal to
    // the previous picture, which a transparent index can stand for.
    p.pixels[size_t(6 * W + 11)] = p.pixels[size_t(6 * W + 12)] = uint8_t((6 * W + 11) % 7);   // inside, unchanged
    pictures.push_back(p);                                     // 1: a 4 x 4 rectangle
    pictures.push_back(p);                                     // 2: nothing changed
    // Fills 800 to 1055, from the start of row 20 into row 26, with each index value once. That
    // leaves no value to mean "unchanged", so this frame must do without transparency.
    for (int i = 0; i < 256; i++) p.pixels[size_t(W * 20 + i)] = uint8_t(i);   // each differs from (800 + i) % 7
    pictures.push_back(p);                                     // 3: changed pixels use all 256
    // Only the palette changes here. Since the same indices now mean other colours, no pixel of
    // the canvas can be kept and the full rectangle is expected.
    p.rgb = other;
    pictures.push_back(p);                                     // 4: other colours
    p.rgb = rgb;
    // A single pixel differs in index, yet the canvas still shows the other palette's colours, so
    // a 1 x 1 update would leave the rest wrong.
    p.pixels[0] = 77;
    pictures.push_back(p);                                     // 5: the global colours again

    ScratchDir dir("gif_file");
    std::string path = dir.file("frames.gif"), error;
    GifFile file;
    ASSERT_TRUE(file.open(path, W, H, rgb.data(), &error)) << error;
    for (size_t i = 0; i < pictures.size(); i++) {
        // Delays run from 2 to 7 hundredths, different for each frame, so a swapped, dropped or
        // merged frame shows up in the delay check too.
        ASSERT_TRUE(file.put(pictures[i].pixels.data(), pictures[i].rgb.data(), int(i + 2), &error)) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "the name is given only to a whole file";
    ASSERT_TRUE(file.finish(&error)) << error;
    EXPECT_FALSE(part_file_left(path));

    DecodedGif gif = gif_decode(path);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.width, W);
    EXPECT_EQ(gif.height, H);
    EXPECT_TRUE(gif.loops);
    ASSERT_EQ(gif.frames.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gif.frames[i].pixels, pictures[i].pixels);
        EXPECT_EQ(gif.frames[i].rgb, pictures[i].rgb);
        EXPECT_EQ(gif.frames[i].delay_cs, int(i + 2));
    }
    auto rect = [&](size_t i) {
        const DecodedFrame& f = gif.frames[i];
        return std::vector<int>{f.left, f.top, f.width, f.height};
    };
    EXPECT_EQ(rect(0), (std::vector<int>{0, 0, W, H}));
    EXPECT_EQ(rect(1), (std::vector<int>{10, 5, 4, 4}));
    EXPECT_GE(gif.frames[1].transparent, 0);
    // 200 and 201 are drawn inside this rectangle. If either were the transparent index, those
    // changed pixels would show the previous picture instead.
    EXPECT_NE(gif.frames[1].transparent, 200);
    EXPECT_NE(gif.frames[1].transparent, 201);
    // An unchanged picture still needs a frame to carry its delay, and one pixel is the smallest
    // rectangle that can.
    EXPECT_EQ(rect(2), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(gif.frames[3].transparent, -1) << "no index is free: the rectangle is stored as it is";
    EXPECT_EQ(rect(4), (std::vector<int>{0, 0, W, H}));
    EXPECT_EQ(gif.frames[4].transparent, -1);
    EXPECT_EQ(rect(5), (std::vector<int>{0, 0, W, H})) << "after other colours the canvas is redrawn whole";
}

// Both refusals come from open: a folder that does not exist, where the error has to name the
// file, and a width of zero.
TEST(GifFile, RefusesAFolderItCannotWriteAndLeavesNothing) {
    GifFile file;
    std::string error;
    std::vector<uint8_t> rgb(768, 0);
    EXPECT_FALSE(file.open("/nonexistent-folder/x.gif", 4, 4, rgb.data(), &error));
    EXPECT_NE(error.find("x.gif"), std::string::npos) << error;
    EXPECT_FALSE(file.open("y.gif", 0, 4, rgb.data(), &error));
}

// Two recordings to one name at once, and what an earlier run (or someone else) left beside
// the name, each keep to themselves: the part files are names of their own.
TEST(GifFile, WritesThroughAPartFileOfItsOwn) {
    ScratchDir dir("gif_part");
    const std::string path = dir.file("x.gif"), victim = dir.write("victim", "keep");
    // A link planted at the obvious part name: a writer that opened it would write through to the
    // victim file, whose content is compared at the end.
    std::filesystem::create_symlink(victim, path + ".part");
    std::vector<uint8_t> rgb(768, 0), pixels(16, 1), other(16, 2);
    GifFile first, second;
    std::string error;
    ASSERT_TRUE(first.open(path, 4, 4, rgb.data(), &error)) << error;
    ASSERT_TRUE(second.open(path, 4, 4, rgb.data(), &error)) << error;
    ASSERT_TRUE(first.put(pixels.data(), rgb.data(), 2, &error)) << error;
    ASSERT_TRUE(second.put(other.data(), rgb.data(), 2, &error)) << error;
    ASSERT_TRUE(first.finish(&error)) << error;
    // Read between the two finishes: the first file must be whole while the second is still open.
    // The second finish then replaces it, so the last to finish holds the name.
    EXPECT_EQ(gif_decode(path).frames.at(0).pixels, pixels);
    ASSERT_TRUE(second.finish(&error)) << error;
    EXPECT_EQ(gif_decode(path).frames.at(0).pixels, other);
    EXPECT_EQ(read_file(victim), "keep");
    // The planted link has to go first, so that it cannot be mistaken for a part file the encoders
    // left behind.
    std::filesystem::remove(path + ".part");
    EXPECT_FALSE(part_file_left(path));
}

// Converts the screen's DAC colours to the 768 RGB bytes a decoded frame carries, so the two
// palettes can be compared directly.
std::vector<uint8_t> as_shown_rgb(const VisibleScreen& s) {
    std::vector<uint8_t> rgb(768);
    dac_to_rgb(s.dac, rgb.data());
    return rgb;
}

// Starts at presentation 11 rather than 0, so frame choice and times must count from the first one
// added. The recorder is handed every presentation and does the skipping itself.
TEST(GifRecording, KeepsPresentationsEvenlyAndItsDelaysAddUpToTheRecordingsLength) {
    for (int rate : {60, 50, 144}) {
        SCOPED_TRACE(rate);
        ScratchDir dir("gif_rate");
        std::string path = dir.file("r.gif"), error;
        Recorder recorder;
        Recorder::Options options;
        options.presentations_per_second = rate;
        ASSERT_TRUE(recorder.start(path, options, &error));
        const uint64_t first = 11, last = 40;   // presentations 11 to 40 of a run
        for (uint64_t k = first; k <= last; k++) {
            ASSERT_TRUE(recorder.add(k, bar_screen(64, 48, int(k)), &error)) << error;
        }
        // Takes the number after the last presentation, which gives the last kept frame an end and
        // therefore a delay.
        ASSERT_TRUE(recorder.finish(last + 1, &error)) << error;
        DecodedGif gif = gif_decode(path);
        ASSERT_TRUE(gif.ok) << gif.error;
        int stride = record_stride(rate, GIF_MIN_DELAY_CS);
        // With a stride of 2, (40 - 11) / 2 + 1 = 15 frames remain: presentations 11, 13 and so on
        // to 39.
        size_t count = size_t((last - first) / uint64_t(stride) + 1);
        ASSERT_EQ(gif.frames.size(), count);
        int total = 0;
        for (size_t j = 0; j < count; j++) {
            VisibleScreen expected = bar_screen(64, 48, int(first + j * size_t(stride)));
            EXPECT_EQ(gif.frames[j].pixels, expected.pixels) << j;
            EXPECT_EQ(gif.frames[j].rgb, as_shown_rgb(expected));
            EXPECT_GE(gif.frames[j].delay_cs, GIF_MIN_DELAY_CS);
            total += gif.frames[j].delay_cs;
        }
        // Rounding must not pile up. 30 presentations at 60 a second last 50 hundredths; 15 frames
        // of 3 1/3, each rounded down to 3, would add up to only 45.
        EXPECT_EQ(uint64_t(total), record_time_cs(last + 1 - first, rate));
    }
}

// Repeated pictures are neither dropped nor merged: six presentations at 50 a second give six
// frames of 2 hundredths, and numbers 2 to 4, equal to their predecessor, shrink to one pixel.
TEST(GifRecording, AStillPictureKeepsItsFramesAsOnePixelEach) {
    ScratchDir dir("gif_still");
    std::string path = dir.file("still.gif"), error;
    Recorder recorder;
    Recorder::Options options;
    options.presentations_per_second = 50;
    ASSERT_TRUE(recorder.start(path, options, &error));
    std::vector<int> bars = {1, 2, 2, 2, 2, 3};
    for (size_t k = 0; k < bars.size(); k++) ASSERT_TRUE(recorder.add(k, bar_screen(16, 12, bars[k]), &error));
    ASSERT_TRUE(recorder.finish(bars.size(), &error)) << error;
    DecodedGif gif = gif_decode(path);
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), bars.size());
    for (size_t k = 0; k < bars.size(); k++) {
        EXPECT_EQ(gif.frames[k].pixels, bar_screen(16, 12, bars[k]).pixels) << k;
        EXPECT_EQ(gif.frames[k].delay_cs, 2);
        if (k >= 2 && k <= 4) {
            EXPECT_EQ(gif.frames[k].width * gif.frames[k].height, 1) << k;
        }
    }
}

// A frame longer than 65535/100 s is stored as the same picture again, no part under 2/100 s.
TEST(GifRecording, AFrameLongerThanAGifDelayIsSplitWithoutAShortPart) {
    struct Case {
        uint64_t length_cs;
        std::vector<int> delays;
    };
    // 65536 cannot split as 65535 + 1, since 1 is too short, so the first part gives up two: 65533
    // + 3. 140000 is 2 x 65535 + 8930. A length of 1 is raised to 2, the one case where the total
    // grows.
    for (const Case& c : {Case{65535, {65535}}, Case{65536, {65533, 3}}, Case{140000, {65535, 65535, 8930}},
                          Case{1, {2}}}) {
        SCOPED_TRACE(c.length_cs);
        ScratchDir dir("gif_long");
        std::string path = dir.file("long.gif"), error;
        std::unique_ptr<FrameEncoder> gif = make_gif_encoder(&error);
        ASSERT_TRUE(gif);
        ASSERT_TRUE(gif->open(path, 4, 3, 60, &error)) << error;
        std::vector<uint8_t> pixels(12, 5), rgb(768, 9);
        EncoderFrame frame;
        frame.pixels = pixels.data();
        frame.rgb = rgb.data();
        frame.end = 1;
        frame.end_cs = c.length_cs;
        ASSERT_TRUE(gif->add(frame, &error)) << error;
        ASSERT_TRUE(gif->finish(&error)) << error;
        DecodedGif decoded = gif_decode(path);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        std::vector<int> delays;
        for (const DecodedFrame& f : decoded.frames) delays.push_back(f.delay_cs);
        EXPECT_EQ(delays, c.delays);
        // The encoder counts stored frames, so one added picture counts once for each part it was
        // split into.
        EXPECT_EQ(gif->frames(), int(c.delays.size()));
    }
}

// Colour and coverage are averaged separately: transparent pixels lower the alpha but must not
// darken the colour.
TEST(PictureScale, AveragesAreasAndKeepsTransparencyApart) {
    std::vector<uint8_t> rgb(768, 0);
    rgb[3] = 200;                       // colour 1: red 200
    rgb[6] = 100;                       // colour 2: red 100
    // 4 x 2: left half colour 1 and 2 alternating, right half transparent (0) but one pixel.
    std::vector<uint8_t> pixels = {1, 2, 0, 0, 2, 1, 0, 1};
    // Each output pixel covers a 2 x 2 block. The left one averages 200, 100, 100, 200 to 150; the
    // right has one opaque pixel in four, so red stays 200 and alpha is 255 / 4, rounded to 64.
    std::vector<uint8_t> out = picture_scale_rgba(pixels.data(), 4, 2, rgb.data(), 0, 2, 1);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0], 150);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[4], 200) << "colour over the opaque part alone";
    EXPECT_EQ(out[7], 64);
    std::vector<uint8_t> indices = picture_nearest_indices(out, rgb.data());
    EXPECT_EQ(indices[1], 1);
    // 3 -> 2 columns: weights 2:1 and 1:2.
    std::vector<uint8_t> row = {1, 2, 2};
    // With -1 no index is transparent. Each output covers one and a half columns: (2 x 200 + 100)
    // / 3 rounds to 167, and the second sees only colour 2, giving 100.
    out = picture_scale_rgba(row.data(), 3, 1, rgb.data(), -1, 2, 1);
    EXPECT_EQ(out[0], 167);
    EXPECT_EQ(out[4], 100);
}

}  // namespace
