// The recorder without any file format: which presentations it keeps, when each frame shows,
// the 4:3 shape of 320 x 200, and what it does when the screen changes size or the encoder
// fails. A fake encoder keeps what it is handed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "frontends/common/aspect.h"
#include "frontends/common/png_image.h"
#include "frontends/common/recorder.h"
#include "platform/video.h"
#include "support/screens.h"

namespace {

// The frame's pixels and palette are copied because the caller's pointers are not to be used once
// add has returned; the pointer fields inside time are left unread.
struct Kept {
    std::vector<uint8_t> pixels, rgb;
    EncoderFrame time;   // its times (the pointers are not kept)
};

// What the recorder did to its encoder, kept beyond the encoder's life.
struct Log {
    int opened = 0, finished = 0, abandoned = 0;
    int width = 0, height = 0, rate = 0;
    std::vector<Kept> frames;
};

class FakeEncoder final : public FrameEncoder {
public:
    FakeEncoder(Log& log, int min_cs, bool fail_open = false) : log_(log), min_cs_(min_cs), fail_open_(fail_open) {}
    int min_frame_cs() const override { return min_cs_; }
    bool open(const std::string& path, int width, int height, int rate, std::string* error) override {
        // Counted before the failure is decided, so a refused open still shows as one attempt.
        log_.opened++;
        log_.width = width;
        log_.height = height;
        log_.rate = rate;
        if (fail_open_) *error = "cannot write " + path;
        return !fail_open_;
    }
    bool add(const EncoderFrame& frame, std::string*) override {
        // The size comes from what open was given, so open has to come before add.
        size_t size = size_t(log_.width) * size_t(log_.height);
        log_.frames.push_back({{frame.pixels, frame.pixels + size}, {frame.rgb, frame.rgb + 768}, frame});
        return true;
    }
    bool finish(std::string*) override {
        log_.finished++;
        return true;
    }
    void abandon() override { log_.abandoned++; }
    int frames() const override { return int(log_.frames.size()); }

private:
    Log& log_;
    int min_cs_;
    bool fail_open_;
};

std::unique_ptr<FrameEncoder> fake(Log& log, int min_cs = 2, bool fail_open = false) {
    return std::make_unique<FakeEncoder>(log, min_cs, fail_open);
}

TEST(RecordTiming, StrideAndRoundedTimes) {
    struct Case {
        int rate, min_cs, stride;
        std::vector<int> delays;   // of the first kept frames, in hundredths
    };
    // At 60 Hz one presentation lasts 1.67 hundredths and would sometimes round to 1, below the
    // least 2, so every second one is kept: 0, 3.33, 6.67 and 10 round to 0, 3, 7 and 10, which
    // gives 3, 4, 3. At 144 Hz every third is kept; the sixth step ends at 12.5, and the half
    // rounds up to 13, hence the closing 3.
    for (const Case& c : {Case{60, 2, 2, {3, 4, 3, 3, 4, 3}}, Case{50, 2, 1, {2, 2, 2}},
                          Case{30, 2, 1, {3, 4, 3, 3, 4}}, Case{25, 2, 1, {4, 4, 4}},
                          Case{144, 2, 3, {2, 2, 2, 2, 2, 3}}, Case{75, 2, 2, {3, 2, 3}}, Case{1, 2, 1, {100, 100}},
                          Case{60, 0, 1, {2, 1, 2, 2, 1, 2}}, Case{1000, 0, 1, {0, 0, 0, 0, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, at least " << c.min_cs << "/100 s");
        EXPECT_EQ(record_stride(c.rate, c.min_cs), c.stride);
        for (size_t j = 0; j < c.delays.size(); j++) {
            // A delay is the difference of two rounded absolute times, so rounding errors do not
            // add up over a long recording.
            uint64_t from = record_time_cs(j * uint64_t(c.stride), c.rate);
            uint64_t to = record_time_cs((j + 1) * uint64_t(c.stride), c.rate);
            EXPECT_EQ(int(to - from), c.delays[j]) << j;
        }
        // Every kept frame lasts at least the shortest time, and the times stay within half a
        // hundredth of the true ones.
        for (uint64_t k = 0; k < 1000; k += uint64_t(c.stride)) {
            EXPECT_GE(record_time_cs(k + uint64_t(c.stride), c.rate) - record_time_cs(k, c.rate), uint64_t(c.min_cs));
            EXPECT_LE(std::abs(double(record_time_cs(k, c.rate)) - double(k) * 100.0 / c.rate), 0.5);
        }
    }
}

TEST(Recorder, KeepsEveryNthPresentationAndEachFrameLastsUntilTheNext) {
    struct Case {
        int rate, min_cs;
    };
    for (const Case& c : {Case{60, 2}, Case{50, 2}, Case{144, 2}, Case{60, 0}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, at least " << c.min_cs << "/100 s");
        Log log;
        Recorder recorder;
        Recorder::Options options;
        options.presentations_per_second = c.rate;
        std::string error;
        ASSERT_TRUE(recorder.start("r.out", options, fake(log, c.min_cs), &error)) << error;
        // Starting at 11 shows that times are counted from the first presentation the recorder
        // gets, not from the start of the run.
        const uint64_t first = 11, last = 40;   // presentations 11 to 40 of a run
        for (uint64_t k = first; k <= last; k++) {
            ASSERT_TRUE(recorder.add(k, bar_screen(64, 48, int(k)), &error)) << error;
        }
        EXPECT_EQ(log.opened, 1);
        // finish takes the number after the last presentation, which is where the last kept frame
        // ends.
        ASSERT_TRUE(recorder.finish(last + 1, &error)) << error;
        EXPECT_EQ(log.finished, 1);
        EXPECT_EQ(log.rate, c.rate);
        EXPECT_EQ(recorder.frames(), int(log.frames.size()));

        int stride = record_stride(c.rate, c.min_cs);
        // The first presentation is kept, then one per stride: a stride of 2 gives 29 / 2 + 1 = 15
        // frames, a stride of 3 gives 29 / 3 + 1 = 10.
        size_t count = size_t((last - first) / uint64_t(stride) + 1);
        ASSERT_EQ(log.frames.size(), count);
        for (size_t j = 0; j < count; j++) {
            const Kept& f = log.frames[j];
            VisibleScreen expected = bar_screen(64, 48, int(first + j * size_t(stride)));
            EXPECT_EQ(f.pixels, expected.pixels) << j;
            EXPECT_EQ(f.rgb[3 * 200], dac_to_8bit(expected.dac[3 * 200])) << "the DAC as the screenshots show it";
            EXPECT_EQ(f.time.start, j * uint64_t(stride));
            // The last frame has no successor, so it ends at 41 - 11 = 30, the number of
            // presentations.
            EXPECT_EQ(f.time.end, j + 1 < count ? (j + 1) * uint64_t(stride) : last + 1 - first);
            EXPECT_EQ(f.time.start_cs, record_time_cs(f.time.start, c.rate));
            EXPECT_EQ(f.time.end_cs, record_time_cs(f.time.end, c.rate));
        }
    }
}

TEST(Recorder, Mode13IsHandedOnAt4By3WithRowsRepeatedUnlessNativeAndAtTheChosenWidth) {
    // The shown rows of 320 x 200 at 240: rows 2, 7, 12... appear twice, every row at least once.
    std::vector<int> repeated;
    for (int y = 1; y < 240; y++) {
        int row = display_source_row(y, 200, 240);
        // A step of at most one from each shown row to the next means that no source row is
        // skipped.
        EXPECT_LE(row - display_source_row(y - 1, 200, 240), 1);
        if (row == display_source_row(y - 1, 200, 240)) repeated.push_back(row);
    }
    // 240 shown rows out of 200 source rows leave 40 repeats, one in every six shown rows.
    ASSERT_EQ(repeated.size(), 40u);
    EXPECT_EQ(repeated[0], 2);
    EXPECT_EQ(repeated[1], 7);
    EXPECT_EQ(display_source_row(239, 200, 240), 199);
    EXPECT_EQ(display_source_row(100, 480, 480), 100);

    VisibleScreen screen = bar_screen(320, 200, 5);
    // Column 9 holds the row's own number, 0 to 199, so no two rows are equal and a wrong source
    // row shows in the comparison below.
    for (int y = 0; y < 200; y++) screen.pixels[size_t(y) * 320 + 9] = uint8_t(y);
    struct Case {
        bool native;
        int width, out_width, out_height;
    };
    // Width 0 keeps the 320 columns. A chosen width sets the height from the shape: 160 * 3 / 4 =
    // 120 at 4:3, and 160 * 200 / 320 = 100 when native.
    for (const Case& c : {Case{false, 0, 320, 240}, Case{true, 0, 320, 200}, Case{false, 160, 160, 120},
                          Case{true, 160, 160, 100}}) {
        SCOPED_TRACE(testing::Message() << (c.native ? "native" : "4:3") << ", width " << c.width);
        Log log;
        Recorder recorder;
        Recorder::Options options;
        options.native = c.native;
        options.width = c.width;
        std::string error;
        ASSERT_TRUE(recorder.start("s.out", options, fake(log), &error));
        ASSERT_TRUE(recorder.add(1, screen, &error));
        ASSERT_TRUE(recorder.finish(2, &error)) << error;
        ASSERT_EQ(log.width, c.out_width);
        ASSERT_EQ(log.height, c.out_height);
        ASSERT_EQ(log.frames.size(), 1u);
        if (c.width != 0) continue;   // scaled: the box filter's own tests hold the pixels
        const std::vector<uint8_t>& pixels = log.frames[0].pixels;
        for (int y = 0; y < c.out_height; y++) {
            int source = c.native ? y : display_source_row(y, 200, 240);
            ASSERT_TRUE(std::equal(pixels.begin() + y * 320, pixels.begin() + (y + 1) * 320,
                                   screen.pixels.begin() + source * 320))
                << y;
        }
    }
}

TEST(Recorder, EndsAtAChangeOfModeAndWritesNothingWithoutAFrame) {
    Log log;
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.start("m.out", {}, fake(log), &error));
    ASSERT_TRUE(recorder.add(1, bar_screen(64, 48, 1), &error));
    ASSERT_TRUE(recorder.add(3, bar_screen(64, 48, 2), &error));
    // The smaller screen ends the recording but is not an error, and the return to the first size
    // in the next call does not resume it: the encoder gets two frames in all.
    ASSERT_TRUE(recorder.add(5, bar_screen(32, 24, 3), &error));
    ASSERT_TRUE(recorder.add(7, bar_screen(64, 48, 4), &error));
    ASSERT_TRUE(recorder.finish(9, &error)) << error;
    EXPECT_EQ(log.frames.size(), 2u);

    Log none;
    // The same recorder is started again after a finish, this time without a presentation.
    ASSERT_TRUE(recorder.start("none.out", {}, fake(none), &error));
    EXPECT_FALSE(recorder.finish(10, &error));
    EXPECT_NE(error.find("nothing recorded"), std::string::npos) << error;
    // The encoder is opened only when there is a frame to hand on, so here it is abandoned without
    // having been opened.
    EXPECT_EQ(none.opened, 0);
    EXPECT_EQ(none.finished, 0);
    EXPECT_GE(none.abandoned, 1);
}

TEST(Recorder, AnEncoderThatCannotStartEndsTheRecordingWithItsReason) {
    Log log;
    Recorder recorder;
    std::string error;
    // start succeeds although the encoder will refuse, because open waits until the first frame is
    // handed on.
    ASSERT_TRUE(recorder.start("x.out", {}, fake(log, 2, true), &error));
    ASSERT_TRUE(recorder.add(1, bar_screen(8, 6, 1), &error)) << "the first frame waits for its end";
    // The second presentation gives the first frame its end, so this is the call that opens the
    // encoder and returns its error.
    EXPECT_FALSE(recorder.add(3, bar_screen(8, 6, 2), &error));
    EXPECT_EQ(error, "cannot write x.out");
    EXPECT_TRUE(recorder.add(5, bar_screen(8, 6, 3), &error)) << "later presentations are ignored";
    EXPECT_FALSE(recorder.finish(6, &error));
    // One attempt only: the later add and finish do not open it again.
    EXPECT_EQ(log.opened, 1);
    EXPECT_EQ(log.finished, 0);
    EXPECT_GE(log.abandoned, 1);
    EXPECT_TRUE(log.frames.empty());

    Recorder::Options options;
    // One above the largest rate; start itself refuses it, before any presentation.
    options.presentations_per_second = RECORD_MAX_RATE_HZ + 1;
    EXPECT_FALSE(recorder.start("y.out", options, fake(log), &error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
}

}  // namespace
