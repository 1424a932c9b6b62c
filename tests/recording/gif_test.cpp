// The GIF recorder: what giflib's decoder reads back is what went in, frame by frame and in
// time; changed rectangles and transparency; the delay rule; the 4:3 shape of 320 x 200.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "frontends/common/gif_recorder.h"
#include "frontends/common/picture_scale.h"
#include "frontends/common/png_image.h"
#include "recording/gif_decode.h"
#include "support/support.h"

namespace {

// The shift changes red and blue in every entry and leaves green alone; sums wrap at 256. Entry 2
// is (2, 253, 14) with shift 0 and (11, 253, 23) with shift 9.
std::vector<uint8_t> ramp_palette(int shift) {
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 256; i++) {
        rgb[size_t(3 * i)] = uint8_t(i + shift);
        rgb[size_t(3 * i + 1)] = uint8_t(255 - i);
        rgb[size_t(3 * i + 2)] = uint8_t(i * 7 + shift);
    }
    return rgb;
}

struct Picture {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> rgb;
};

// Each picture is an edit of the one before, so its place in the list decides what the recorder
// may leave out. Inserting or reordering pictures changes the rectangles and transparency expected
// at the end.
TEST(GifFile, FramesComeBackAsTheyWentInWithChangedRectanglesAndTransparency) {
    const int W = 40, H = 30;
    std::vector<uint8_t> rgb = ramp_palette(0), other = ramp_palette(9);
    std::vector<Picture> pictures;
    Picture p{std::vector<uint8_t>(W * H), rgb};
    for (int i = 0; i < W * H; i++) p.pixels[size_t(i)] = uint8_t(i % 7);
    pictures.push_back(p);                                     // 0: the whole canvas
    for (int y = 5; y < 9; y++) {
        // The background holds 0 to 6 only, so 200 and 201 (even and odd columns) are sure to
        // count as changes.
        for (int x = 10; x < 14; x++) p.pixels[size_t(y * W + x)] = uint8_t(200 + (x & 1));
    }
    p.pixels[size_t(6 * W + 11)] = p.pixels[size_t(6 * W + 12)] = uint8_t((6 * W + 11) % 7);   // inside, unchanged
    pictures.push_back(p);                                     // 1: a 4 x 4 rectangle
    pictures.push_back(p);                                     // 2: nothing changed
    // Starts at column 0 of row 20 and runs on through index 1055, in row 26, within the 1200
    // pixels.
    for (int i = 0; i < 256; i++) p.pixels[size_t(W * 20 + i)] = uint8_t(i);   // each differs from (800 + i) % 7
    pictures.push_back(p);                                     // 3: changed pixels use all 256
    // The indices stay as they were and only the palette differs, so comparing pixels alone would
    // miss this change.
    p.rgb = other;
    pictures.push_back(p);                                     // 4: other colours
    p.rgb = rgb;
    p.pixels[0] = 77;
    pictures.push_back(p);                                     // 5: the global colours again

    ScratchDir dir("gif_file");
    std::string path = dir.file("frames.gif"), error;
    GifFile file;
    // These colours become the file's global ones; pictures 0 to 3 and 5 use them, picture 4 does
    // not.
    ASSERT_TRUE(file.open(path, W, H, rgb.data(), &error)) << error;
    for (size_t i = 0; i < pictures.size(); i++) {
        // The delays run from 2 to 7, a different one for each picture, so a delay stored with the
        // wrong frame shows up.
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
    // Columns 10 to 13 and rows 5 to 8 were edited, which gives left 10, top 5 and a 4 x 4 size.
    EXPECT_EQ(rect(1), (std::vector<int>{10, 5, 4, 4}));
    // Pixel (11, 6) is back at its value from picture 0, 251 % 7 = 6, so the rectangle holds
    // something to leave out. The index marking it must not be one that a changed pixel needs,
    // which rules out 200 and 201.
    EXPECT_GE(gif.frames[1].transparent, 0);
    EXPECT_NE(gif.frames[1].transparent, 200);
    EXPECT_NE(gif.frames[1].transparent, 201);
    // An unchanged picture still needs an image to carry its delay, so the smallest rectangle is
    // stored.
    EXPECT_EQ(rect(2), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(gif.frames[3].transparent, -1) << "no index is free: the rectangle is stored as it is";
    // New colours affect every pixel on the canvas, so the whole of it is drawn, with nothing left
    // transparent.
    EXPECT_EQ(rect(4), (std::vector<int>{0, 0, W, H}));
    EXPECT_EQ(gif.frames[4].transparent, -1);
    EXPECT_EQ(rect(5), (std::vector<int>{0, 0, W, H})) << "after other colours the canvas is redrawn whole";
}

TEST(GifFile, RefusesAFolderItCannotWriteAndLeavesNothing) {
    GifFile file;
    std::string error;
    std::vector<uint8_t> rgb(768, 0);
    EXPECT_FALSE(file.open("/nonexistent-folder/x.gif", 4, 4, rgb.data(), &error));
    EXPECT_NE(error.find("x.gif"), std::string::npos) << error;
    // The same object is tried again after a failed open, this time with a width of 0, which is
    // refused too.
    EXPECT_FALSE(file.open("y.gif", 0, 4, rgb.data(), &error));
}

// Two recordings to one name at once, and what an earlier run (or someone else) left beside
// the name, each keep to themselves: the part files are names of their own.
TEST(GifFile, WritesThroughAPartFileOfItsOwn) {
    ScratchDir dir("gif_part");
    const std::string path = dir.file("x.gif"), victim = dir.write("victim", "keep");
    // A writer that opened this fixed name would follow the link and overwrite victim; finding
    // "keep" there at the end shows that none did.
    std::filesystem::create_symlink(victim, path + ".part");
    std::vector<uint8_t> rgb(768, 0), pixels(16, 1), other(16, 2);
    GifFile first, second;
    std::string error;
    ASSERT_TRUE(first.open(path, 4, 4, rgb.data(), &error)) << error;
    ASSERT_TRUE(second.open(path, 4, 4, rgb.data(), &error)) << error;
    ASSERT_TRUE(first.put(pixels.data(), rgb.data(), 2, &error)) << error;
    ASSERT_TRUE(second.put(other.data(), rgb.data(), 2, &error)) << error;
    ASSERT_TRUE(first.finish(&error)) << error;
    // Both recordings are open at once, yet the name holds the first one's picture until the
    // second finishes and replaces it.
    EXPECT_EQ(gif_decode(path).frames.at(0).pixels, pixels);
    ASSERT_TRUE(second.finish(&error)) << error;
    EXPECT_EQ(gif_decode(path).frames.at(0).pixels, other);
    EXPECT_EQ(read_file(victim), "keep");
    // The link's own name begins with x.gif.part, so it would itself be reported as a part file
    // left behind.
    std::filesystem::remove(path + ".part");
    EXPECT_FALSE(part_file_left(path));
}

// The delays come from rounding each kept frame's absolute time and subtracting neighbours, so
// rounding errors do not add up. At rate 60 with stride 2 the times 3.33, 6.67 and 10 round to 3,
// 7 and 10, giving delays 3, 4 and 3. At rate 144 with stride 3 the sixth time is 12.5, which
// rounds up to 13 and makes the sixth delay 3.
TEST(GifTiming, StrideAndRoundedTimes) {
    struct Case {
        int rate, stride;
        std::vector<int> delays;   // of the first kept frames
    };
    for (const Case& c : {Case{60, 2, {3, 4, 3, 3, 4, 3}}, Case{50, 1, {2, 2, 2}}, Case{30, 1, {3, 4, 3, 3, 4}},
                          Case{25, 1, {4, 4, 4}}, Case{144, 3, {2, 2, 2, 2, 2, 3}}, Case{75, 2, {3, 2, 3}},
                          Case{1, 1, {100, 100}}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(gif_stride(c.rate), c.stride);
        for (size_t j = 0; j < c.delays.size(); j++) {
            uint64_t from = gif_time_cs(j * uint64_t(c.stride), c.rate);
            uint64_t to = gif_time_cs((j + 1) * uint64_t(c.stride), c.rate);
            EXPECT_EQ(int(to - from), c.delays[j]) << j;
        }
        // Every kept frame lasts at least 2/100 s, and the times stay within half a hundredth.
        for (uint64_t k = 0; k < 1000; k += uint64_t(c.stride)) {
            EXPECT_GE(gif_time_cs(k + uint64_t(c.stride), c.rate) - gif_time_cs(k, c.rate), 2u);
            EXPECT_LE(std::abs(double(gif_time_cs(k, c.rate)) - double(k) * 100.0 / c.rate), 0.5);
        }
    }
}

// A presentation of `width` x `height` with a bar at column k, and the DAC's ramp.
VisibleScreen bar_screen(int width, int height, int k) {
    VisibleScreen s;
    s.width = width;
    s.height = height;
    s.pixels.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; y++) {
        // The bar's values run from 1 to 250 and so never match the background 0. The column wraps
        // at the width, so presentation numbers beyond it still give a bar.
        s.pixels[size_t(y) * size_t(width) + size_t(k % width)] = uint8_t(1 + y % 250);
    }
    // Dividing by 4 keeps the levels within 0 to 63, the DAC's six-bit range.
    for (int i = 0; i < 256; i++) s.dac[3 * i] = s.dac[3 * i + 1] = s.dac[3 * i + 2] = uint8_t(i / 4);
    return s;
}

// The palette expected in the file: the DAC levels widened to eight bits by the conversion the
// frontends share.
std::vector<uint8_t> as_shown_rgb(const VisibleScreen& s) {
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 768; i++) rgb[size_t(i)] = dac_to_8bit(s.dac[i]);
    return rgb;
}

TEST(GifRecorder, KeepsPresentationsEvenlyAndItsDelaysAddUpToTheRecordingsLength) {
    for (int rate : {60, 50, 144}) {
        SCOPED_TRACE(rate);
        ScratchDir dir("gif_rate");
        std::string path = dir.file("r.gif"), error;
        GifRecorder recorder;
        GifRecorder::Options options;
        options.presentations_per_second = rate;
        ASSERT_TRUE(recorder.start(path, options, &error));
        // Starting at 11 checks that frames and times are counted from the first presentation
        // added, not from 0.
        const uint64_t first = 11, last = 40;   // presentations 11 to 40 of a run
        for (uint64_t k = first; k <= last; k++) {
            ASSERT_TRUE(recorder.add(k, bar_screen(64, 48, int(k)), &error)) << error;
        }
        // The end is one past the last presentation, which gives the last kept frame its length.
        ASSERT_TRUE(recorder.finish(last + 1, &error)) << error;
        DecodedGif gif = gif_decode(path);
        ASSERT_TRUE(gif.ok) << gif.error;
        int stride = gif_stride(rate);
        // With 30 presentations, stride 2 keeps 11, 13 ... 39, which is 29 / 2 + 1 = 15 frames;
        // stride 3 keeps 10 and stride 1 all 30.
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
        // At rate 60 the 30 presentations last 50 hundredths, and at 144 they last 20.83, rounded
        // to 21. Skipped presentations must not shorten the sum.
        EXPECT_EQ(uint64_t(total), gif_time_cs(last + 1 - first, rate));
    }
}

TEST(GifRecorder, AStillPictureKeepsItsFramesAsOnePixelEach) {
    ScratchDir dir("gif_still");
    std::string path = dir.file("still.gif"), error;
    GifRecorder recorder;
    GifRecorder::Options options;
    options.presentations_per_second = 50;
    ASSERT_TRUE(recorder.start(path, options, &error));
    // Presentations 2, 3 and 4 repeat the bar of presentation 1. At rate 50 the stride is 1, so
    // all six are kept, each for 2 hundredths.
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

TEST(GifRecorder, Mode13IsWrittenAt4By3WithRowsRepeatedUnlessNative) {
    // The shown rows of 320 x 200 at 240: rows 2, 7, 12... appear twice, every row at least once.
    std::vector<int> repeated;
    for (int y = 1; y < 240; y++) {
        int row = display_source_row(y, 200, 240);
        // No step may skip a row. Of the 239 steps, 40 repeat a row (240 - 200), and the other 199
        // lead up to row 199.
        EXPECT_LE(row - display_source_row(y - 1, 200, 240), 1);
        if (row == display_source_row(y - 1, 200, 240)) repeated.push_back(row);
    }
    ASSERT_EQ(repeated.size(), 40u);
    EXPECT_EQ(repeated[0], 2);
    EXPECT_EQ(repeated[1], 7);
    EXPECT_EQ(display_source_row(239, 200, 240), 199);
    EXPECT_EQ(display_source_row(100, 480, 480), 100);

    VisibleScreen screen = bar_screen(320, 200, 5);
    // Column 9 carries the row's own number, so a row copied from the wrong place does not compare
    // equal.
    for (int y = 0; y < 200; y++) screen.pixels[size_t(y) * 320 + 9] = uint8_t(y);
    for (bool native : {false, true}) {
        SCOPED_TRACE(native);
        ScratchDir dir("gif_shape");
        std::string path = dir.file("s.gif"), error;
        GifRecorder recorder;
        GifRecorder::Options options;
        options.native = native;
        ASSERT_TRUE(recorder.start(path, options, &error));
        ASSERT_TRUE(recorder.add(1, screen, &error));
        ASSERT_TRUE(recorder.finish(2, &error)) << error;
        DecodedGif gif = gif_decode(path);
        ASSERT_TRUE(gif.ok) << gif.error;
        ASSERT_EQ(gif.width, 320);
        ASSERT_EQ(gif.height, native ? 200 : 240);
        for (int y = 0; y < gif.height; y++) {
            int source = native ? y : display_source_row(y, 200, 240);
            ASSERT_TRUE(std::equal(gif.frames[0].pixels.begin() + y * 320, gif.frames[0].pixels.begin() + (y + 1) * 320,
                                   screen.pixels.begin() + source * 320))
                << y;
        }
    }
}

TEST(GifRecorder, EndsAtAChangeOfModeAndWritesNothingWithoutAFrame) {
    ScratchDir dir("gif_ends");
    std::string error;
    GifRecorder recorder;
    ASSERT_TRUE(recorder.start(dir.file("m.gif"), {}, &error));
    ASSERT_TRUE(recorder.add(1, bar_screen(64, 48, 1), &error));
    ASSERT_TRUE(recorder.add(3, bar_screen(64, 48, 2), &error));
    // The smaller size ends the recording, but add still returns true. The next picture, back at
    // the first size, is accepted and not stored either, leaving the frames of 1 and 3.
    ASSERT_TRUE(recorder.add(5, bar_screen(32, 24, 3), &error));
    ASSERT_TRUE(recorder.add(7, bar_screen(64, 48, 4), &error));
    ASSERT_TRUE(recorder.finish(9, &error)) << error;
    DecodedGif gif = gif_decode(dir.file("m.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), 2u);

    // The recorder is used again after a finish. With no frame added, finishing fails and leaves
    // neither the named file nor a part file.
    ASSERT_TRUE(recorder.start(dir.file("none.gif"), {}, &error));
    EXPECT_FALSE(recorder.finish(10, &error));
    EXPECT_NE(error.find("nothing recorded"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.gif")));
    EXPECT_FALSE(part_file_left(dir.file("none.gif")));
}

TEST(PictureScale, AveragesAreasAndKeepsTransparencyApart) {
    std::vector<uint8_t> rgb(768, 0);
    rgb[3] = 200;                       // colour 1: red 200
    rgb[6] = 100;                       // colour 2: red 100
    // 4 x 2: left half colour 1 and 2 alternating, right half transparent (0) but one pixel.
    std::vector<uint8_t> pixels = {1, 2, 0, 0, 2, 1, 0, 1};
    // Each output pixel covers a 2 x 2 block. The left one averages 200, 100, 100 and 200 to 150.
    // The right one has one opaque pixel in four, so its alpha is 255 / 4, rounded to 64, while
    // its red stays 200 instead of being thinned to 50.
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
    // Here -1 means no transparent index. Each output column spans one and a half source columns:
    // (2 * 200 + 100) / 3 rounds to 167, and the second sees colour 2 alone.
    out = picture_scale_rgba(row.data(), 3, 1, rgb.data(), -1, 2, 1);
    EXPECT_EQ(out[0], 167);
    EXPECT_EQ(out[4], 100);
}

}  // namespace
