// Presentation and drawing: the window calls and copies of whole pages and bands, what lands
// in video memory, display pages, and the pixel and line primitives with their pixel test.
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "kit_fixture.h"
#include "frontends/common/png_image.h"
#include "platform/video.h"
#include "support/support.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// A frame buffer whose every byte tells where it is, so misplaced copies show.
void fill_pattern(VESAKit& kit) {
    size_t size = size_t(kit.Width) * kit.Height;
    // Because 131 is odd, the 256 bytes of a run all differ, but that part repeats every 256 bytes
    // and so looks the same in every bank. The k / 65536 term adds one per bank: offset 0 holds 0
    // in bank 0 and 1 in bank 1, so a copy sent to the wrong bank is caught.
    for (size_t k = 0; k < size; k++) kit.Buffer[k] = uint8_t((k * 131 + k / 65536) & 0xFF);
}

// The address runs linearly through all of video memory and does not depend on where the window
// stands, so contents can be checked across banks.
std::vector<uint8_t> video_bytes(uint32_t address, size_t length) {
    std::vector<uint8_t> bytes(length);
    video_memory_read(address, bytes.data(), length);
    return bytes;
}

std::vector<uint8_t> buffer_bytes(const VESAKit& kit, size_t from, size_t length) {
    return std::vector<uint8_t>(kit.Buffer + from, kit.Buffer + from + length);
}

// Any non-zero byte counts as drawn, so callers clear the buffer first and draw in a colour other
// than 0.
Pixels drawn(const VESAKit& kit) {
    Pixels pixels;
    for (uint32_t y = 0; y < kit.Height; y++) {
        for (uint32_t x = 0; x < kit.Width; x++) {
            if (kit.Buffer[y * kit.Width + x] != 0) pixels.insert({int(x), int(y)});
        }
    }
    return pixels;
}

using std::unique_ptr;

// The whole 320 by 200 frame is 64000 bytes and fits in one window, so no bank call is needed.
// Bands include both end rows: rows 10 to 19 start at 3200 and take 10 * 320 bytes.
TEST_F(KitTest, VgaPresentationIsOneStraightCopy) {
    unique_ptr<VESAKit> kit(active_kit(0x63));
    fill_pattern(*kit);
    kit->VESAShowPage();
    EXPECT_EQ(calls(), std::vector<std::string>{copied(0, 0, 64000)});
    EXPECT_EQ(video_bytes(0, 64000), buffer_bytes(*kit, 0, 64000));

    // The old kit goes before the machine is reset. If the later reset with a new kit had to
    // delete it, that would happen after the new kit had entered graphics, and the old destructor
    // would switch the fresh adapter back to text. The power-on is needed because the first
    // presentation filled the video memory that must read as zero below.
    kit.reset();
    power_on(VideoConfig{});
    kit.reset(active_kit(0x63));
    fill_pattern(*kit);
    kit->VESAShowZone(10, 19);
    EXPECT_EQ(calls(), std::vector<std::string>{copied(0, 3200, 3200)});
    EXPECT_EQ(video_bytes(3200, 3200), buffer_bytes(*kit, 3200, 3200));
    EXPECT_EQ(video_bytes(0, 3200), std::vector<uint8_t>(3200, 0)) << "rows outside the band stay";
}

// Each case splits the frame into full 64 KB windows and a rest: 640 * 480 = 307200 is 4 * 65536
// plus 45056. In 105h the frame is exactly 12 windows, yet the window is still moved to 12 before
// the empty copy.
TEST_F(KitTest, WholePageGoesWindowByWindow) {
    const struct {
        int mode;
        unsigned windows;
        unsigned rest;
    } cases[] = {{0x100, 3, 59392}, {0x101, 4, 45056}, {0x103, 7, 21248}, {0x105, 12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        power_on(VideoConfig{});
        unique_ptr<VESAKit> kit(active_kit(c.mode));
        fill_pattern(*kit);
        // Starting from page 1 makes the return to page 0 visible. The display start is changed
        // only after the copies, as the last call.
        kit->VESASetPage(1);
        video_log_clear();
        kit->VESAShowPage();
        std::vector<std::string> expected;
        for (unsigned k = 0; k < c.windows; k++) {
            expected.push_back(bank(k));
            expected.push_back(copied(k, 0, 65536));
        }
        expected.push_back(bank(c.windows));
        if (c.rest) expected.push_back(copied(c.windows, 0, c.rest));   // a 0-byte copy moves nothing
        expected.push_back(display_start(0));
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(kit->Page, 0);
        size_t total = size_t(kit->Width) * kit->Height;
        EXPECT_EQ(video_bytes(0, total), buffer_bytes(*kit, 0, total));
    }
}

// A band starts at first * width and is cut wherever it crosses a multiple of 65536. Row 100 at
// 640 starts at 64000, so 1536 bytes finish bank 0 and the other 62464 go to the start of bank 1.
// A band that ends exactly on a boundary makes no further bank call, unlike a whole page.
TEST_F(KitTest, BandsSplitAtBankBoundaries) {
    const struct {
        const char* name;
        int mode;
        int first, last;
        std::vector<std::string> expected;
    } cases[] = {
        {"rows 100-199 at 640", 0x101, 100, 199, {bank(0), copied(0, 64000, 1536), bank(1), copied(1, 0, 62464)}},
        {"inside one bank", 0x101, 0, 9, {bank(0), copied(0, 0, 6400)}},
        {"inside a later bank", 0x105, 200, 250, {bank(3), copied(3, 8192, 52224)}},
        {"one row", 0x103, 599, 599, {bank(7), copied(7, 20448, 800)}},
        {"whole frame", 0x101, 0, 479,
         {bank(0), copied(0, 0, 65536), bank(1), copied(1, 0, 65536), bank(2), copied(2, 0, 65536),
          bank(3), copied(3, 0, 65536), bank(4), copied(4, 0, 45056)}},
        {"ends on a boundary", 0x105, 0, 63, {bank(0), copied(0, 0, 65536)}},
        {"through full banks", 0x105, 60, 200,
         {bank(0), copied(0, 61440, 4096), bank(1), copied(1, 0, 65536), bank(2), copied(2, 0, 65536),
          bank(3), copied(3, 0, 9216)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        power_on(VideoConfig{});
        unique_ptr<VESAKit> kit(active_kit(c.mode));
        fill_pattern(*kit);
        kit->VESAShowZone(c.first, c.last);
        EXPECT_EQ(calls(), c.expected);
        size_t start = size_t(c.first) * kit->Width, length = size_t(c.last - c.first + 1) * kit->Width;
        EXPECT_EQ(video_bytes(uint32_t(start), length), buffer_bytes(*kit, start, length));
        // The pattern is not shown beyond the band, so the next row must still hold the zeros of a
        // fresh power-on.
        EXPECT_EQ(video_bytes(uint32_t(start + length), kit->Width),
                  std::vector<uint8_t>(kit->Width, 0)) << "the row after the band stays";
    }
}

// With 4 KB units, one 64 KB bank is 16 steps, so the second bank is position 16. The copies keep
// the same offsets and lengths as with 64 KB granularity; only the positions change.
TEST_F(KitTest, Granularity4MovesTheWindowInSixteenths) {
    VideoConfig config;
    config.granularity_kb = 4;
    power_on(config);
    unique_ptr<VESAKit> kit(active_kit(0x101));
    fill_pattern(*kit);
    kit->VESAShowZone(100, 199);
    EXPECT_EQ(calls(), (std::vector<std::string>{bank(0), copied(0, 64000, 1536), bank(16), copied(16, 0, 62464)}));
    EXPECT_EQ(kit->Bank, 16);
    video_log_clear();
    kit->VESAShowPage();
    std::vector<std::string> banks;
    for (const std::string& line : calls()) {
        // Keeps only the window moves, recognised by their prefix; copies and the display start
        // call are left out.
        if (line.rfind("ax=4F05", 0) == 0) banks.push_back(line);
    }
    EXPECT_EQ(banks, (std::vector<std::string>{bank(0), bank(16), bank(32), bank(48), bank(64)}));
    EXPECT_EQ(video_bytes(0, 307200), buffer_bytes(*kit, 0, 307200));
}

// Page n is shown by starting the display at line n * Height, so page 1 in 101h starts at 480. A
// band leaves the visible page as it is, while a whole page goes back to page 0.
TEST_F(KitTest, BandsLeaveTheDisplayStartAlone) {
    unique_ptr<VESAKit> kit(active_kit(0x101));
    kit->VESASetPage(1);
    EXPECT_EQ(calls(), std::vector<std::string>{display_start(480)});
    EXPECT_EQ(kit->Page, 1);
    EXPECT_EQ(video_state().start_line, 480);
    kit->VESAShowZone(10, 20);
    EXPECT_EQ(kit->Page, 1);
    EXPECT_EQ(video_state().start_line, 480);
    kit->VESAShowPage();
    EXPECT_EQ(kit->Page, 0);
    EXPECT_EQ(video_state().start_line, 0);
    kit->VESASetPage(0);
    EXPECT_EQ(calls().back(), display_start(0));
}

// The rows are clamped to the frame before anything is copied: -5 to 1000 becomes 0 to 199. A band
// starting below the last row, or whose last row comes before its first, copies nothing. In 101h,
// 470 to 2000 becomes ten rows from 470 * 640 = 300800, which is offset 38656 in bank 4.
TEST_F(KitTest, BandsOutsideTheFrameAreCutNotReadPast) {
    unique_ptr<VESAKit> kit(active_kit(0x63));
    kit->VESAShowZone(-5, 1000);
    EXPECT_EQ(calls(), std::vector<std::string>{copied(0, 0, 64000)});
    video_log_clear();
    kit->VESAShowZone(200, 300);
    kit->VESAShowZone(9, 3);
    EXPECT_TRUE(calls().empty());

    kit.reset();
    power_on(VideoConfig{});
    kit.reset(active_kit(0x101));
    kit->VESAShowZone(470, 2000);
    EXPECT_EQ(calls(), (std::vector<std::string>{bank(4), copied(4, 38656, 6400)}));
}

TEST_F(KitTest, EveryPresentationWaitsForOneRetrace) {
    RetraceCounter monitor;
    machine_attach(&monitor);
    for (int mode : {0x63, 0x101}) {
        // The count is zeroed before the kit is built, so a retrace awaited while entering
        // graphics would be counted too.
        monitor.retraces = 0;
        unique_ptr<VESAKit> kit(active_kit(mode));
        kit->VESAShowPage();
        EXPECT_EQ(monitor.retraces, 1);
        kit->VESAShowZone(3, 50);
        EXPECT_EQ(monitor.retraces, 2);
        kit->VESAShowZone(500, 600);   // nothing to copy, still a presentation
        EXPECT_EQ(monitor.retraces, 3);
        // Clearing, changing page and plotting are not presentations, so the count must stay at 3.
        kit->VESAClearPage();
        kit->VESASetPage(1);
        kit->VESAPlot(5, 5, 1);
        EXPECT_EQ(monitor.retraces, 3);
    }
}

// Clearing affects the next presentation only; the 800 * 600 = 480000 bytes already in video
// memory stay as shown.
TEST_F(KitTest, ClearPageZeroesOnlyTheFrameBuffer) {
    unique_ptr<VESAKit> kit(active_kit(0x103));
    fill_pattern(*kit);
    kit->VESAShowPage();
    video_log_clear();
    kit->VESAClearPage();
    EXPECT_TRUE(std::all_of(kit->Buffer, kit->Buffer + 480000, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(calls().empty());
    EXPECT_NE(video_bytes(0, 480000), std::vector<uint8_t>(480000, 0));
}

// The pixel test accepts x from 1 to Width - 1 and y from 1 to Height - 1, so row 0 and column 0
// are never written. Each coordinate is checked on its own: at 100000,3 the offset 3 * 640 +
// 100000 would still lie inside the buffer, and 640,5 would land on the next row.
TEST_F(KitTest, PlotWritesOnlyInsideThePixelTest) {
    unique_ptr<VESAKit> kit(active_kit(0x101));
    const struct {
        int x, y;
        bool written;
    } cases[] = {{1, 1, true}, {639, 479, true}, {320, 200, true}, {0, 5, false}, {5, 0, false},
                 {640, 5, false}, {5, 480, false}, {-1, 5, false}, {5, -1, false}, {100000, 3, false}};
    for (const auto& c : cases) {
        kit->VESAClearPage();
        kit->VESAPlot(c.x, c.y, 0x7F);
        Pixels expected;
        if (c.written) expected.insert({c.x, c.y});
        EXPECT_EQ(drawn(*kit), expected) << c.x << "," << c.y;
        if (c.written) {
            EXPECT_EQ(kit->Buffer[c.y * 640 + c.x], 0x7F);
        }
    }
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    Pixels pixels;
};

// A sloped line draws one pixel per row and leaves out its lowest row. From 10,10 to 20,13 the
// step is 10 * 65536 / 3 = 218453, so x runs 10, 13.33, 16.67 and is cut to 10, 13, 16. Flat lines
// include both ends. Reversing the ends gives the same pixels.
TEST_F(KitTest, LinePixels) {
    const LineCase cases[] = {
        {"down right", 10, 10, 20, 13, {{10, 10}, {13, 11}, {16, 12}}},
        {"given upward", 20, 13, 10, 10, {{10, 10}, {13, 11}, {16, 12}}},
        {"down left, step -218453", 20, 10, 10, 13, {{20, 10}, {16, 11}, {13, 12}}},
        {"row 0 fails the test", 0, 0, 10, 3, {{3, 1}, {6, 2}}},
        {"a point", 7, 7, 7, 7, {{7, 7}}},
        {"a point at the edge", 0, 7, 0, 7, {}},
        {"flat on row 0", 0, 0, 10, 0, {}},
        {"flat from column 0", 0, 5, 3, 5, {{1, 5}, {2, 5}, {3, 5}}},
        {"flat given leftward", 3, 5, 0, 5, {{1, 5}, {2, 5}, {3, 5}}},
        {"vertical", 5, 1, 5, 4, {{5, 1}, {5, 2}, {5, 3}}},
        {"one row down", 4, 8, 9, 9, {{4, 8}}},
        {"flat beyond the right edge", 317, 2, 400, 2, {{317, 2}, {318, 2}, {319, 2}}},
        {"steep beyond the bottom", 50, 197, 50, 260, {{50, 197}, {50, 198}, {50, 199}}},
    };
    unique_ptr<VESAKit> kit(active_kit(0x63));
    for (const LineCase& c : cases) {
        kit->VESAClearPage();
        kit->VESALine(c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(drawn(*kit), c.pixels) << c.name;
    }
}

// The first line spans one row step and so draws a single pixel; the flat one draws both. 1A5h is
// stored as A5h and -1 as FFh.
TEST_F(KitTest, LineStoresTheLowEightBitsOfTheColour) {
    unique_ptr<VESAKit> kit(active_kit(0x63));
    kit->VESALine(2, 2, 2, 3, 0x1A5);
    kit->VESALine(4, 4, 5, 4, -1);
    EXPECT_EQ(kit->Buffer[2 * 320 + 2], 0xA5);
    EXPECT_EQ(kit->Buffer[4 * 320 + 4], 0xFF);
    EXPECT_EQ(kit->Buffer[4 * 320 + 5], 0xFF);
}

// The line drawer walked row by row, every pixel offered to the pixel test.
Pixels reference_line(int x1, int y1, int x2, int y2, int width, int height) {
    Pixels pixels;
    auto plot = [&](int x, int y) {
        if (x >= 1 && x < width && y >= 1 && y < height) pixels.insert({x, y});
    };
    // Both coordinates are swapped together so that the walk always goes down the screen.
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // A flat line is handled apart, as the step below would divide by zero.
    if (y1 == y2) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); x++) plot(x, y1);
        return pixels;
    }
    // The step is 16.16 fixed point, truncated towards zero. Coordinates must stay within 16383
    // either way: the largest difference, 32766 * 65536 = 2147352576, just fits in 32 bits.
    int32_t step = ((x2 - x1) * 65536) / (y2 - y1);
    int32_t acc = x1 * 65536;
    for (int y = y1; y < y2; y++) {
        // The upper half is read as a signed 16-bit number, so positions left of the screen come
        // out negative and are rounded down.
        plot(int16_t(uint32_t(acc) >> 16), y);
        acc = int32_t(uint32_t(acc) + uint32_t(step));
    }
    return pixels;
}

TEST_F(KitTest, LinesReachingFarOutsideMatchTheRowByRowWalk) {
    unique_ptr<VESAKit> kit(active_kit(0x101));
    std::mt19937 random(7);
    // The near range makes many lines cross the frame's edges; the far one goes to the largest
    // coordinates that the fixed-point arithmetic can hold.
    std::uniform_int_distribution<int> near(-700, 1300), far(-16383, 16383);
    for (int i = 0; i < 300; i++) {
        auto& d = i % 2 ? near : far;
        int x1 = d(random), y1 = d(random), x2 = d(random), y2 = d(random);
        // Every fifth line is made flat, since random ends would hardly ever give one.
        if (i % 5 == 0) y2 = y1;
        kit->VESAClearPage();
        kit->VESALine(x1, y1, x2, y2, 1);
        ASSERT_EQ(drawn(*kit), reference_line(x1, y1, x2, y2, 640, 480))
            << x1 << "," << y1 << " - " << x2 << "," << y2;
    }
}

// What a front end captures is exactly what was presented, through the DAC's palette.
TEST_F(KitTest, CapturedScreenHoldsThePresentedFrame) {
    ScratchDir dir("display_capture");
    std::string path = dir.file("screen.png");
    unique_ptr<VESAKit> kit(active_kit(0x100));
    kit->VESAPal();
    fill_pattern(*kit);
    kit->VESAShowPage();
    VisibleScreen picture;
    ASSERT_TRUE(video_visible_screen(picture));
    std::string error;
    ASSERT_TRUE(png_write_screen(path, picture.width, picture.height, picture.pixels.data(),
                                 picture.dac, &error)) << error;
    IndexedImage image;
    ASSERT_TRUE(png_read_indexed(path, image, &error)) << error;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 400);
    EXPECT_EQ(image.pixels, buffer_bytes(*kit, 0, 256000));
    ASSERT_EQ(image.rgb.size(), 768u);
    // Three bytes make a colour and four colours share a grey level: byte 30 belongs to colour 10,
    // which has level 2.
    for (int i = 0; i < 768; i++) ASSERT_EQ(image.rgb[i], dac_to_8bit(uint8_t(i / 3 / 4))) << i;
}

}  // namespace
