// The emulated video adapter at register level: BIOS and VBE answers, information blocks in
// conventional memory, window A, display start, the DAC ports, the log, and the picture a
// monitor reads while the program writes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/dpmi.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/video.h"

namespace {

// Exercises the emulated adapter the way a program would and checks what it leaves in registers,
// memory and the visible picture. Requests go through int10, pixels through window A with
// window_fill, and colours through the DAC ports. Results come back as registers, as words of an
// information block in conventional memory, or from video memory read directly, past the window.
// The adapter's state is global, so the fixture resets the machine before its tests, and within a
// test the order of calls counts.
_go32_dpmi_registers int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                           uint16_t es = 0, uint16_t di = 0) {
    _go32_dpmi_registers regs{};
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    regs.es = es;
    regs.di = di;
    _go32_dpmi_simulate_int(0x10, &regs);
    return regs;
}

// The low byte comes first, as the information blocks store it: bytes 0x11, 0x22 read as 0x2211.
uint16_t word_at(uint32_t address) {
    uint8_t bytes[2];
    memory_read(address, bytes, 2);
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// The copy goes through the conventional memory selector at 0xA0000, so the mode, the window
// position and the window's end decide where the bytes land.
void window_fill(uint32_t offset, size_t length, uint8_t value) {
    std::vector<uint8_t> bytes(length, value);
    movedata(_go32_my_ds(), reinterpret_cast<uintptr_t>(bytes.data()),
             _go32_conventional_mem_selector(), 0xA0000 + offset, length);
}

// Takes an absolute video memory address, whatever the window position, so a test can tell where a
// window write really went.
uint8_t video_byte(uint32_t address) {
    uint8_t value = 0;
    video_memory_read(address, &value, 1);
    return value;
}

// Keeps the notifications in order, so a test can check their number as well as their sizes; a
// text mode arrives as 0 x 0.
class ModeWatcher : public Surroundings {
public:
    std::vector<std::pair<int, int>> changes;
    void video_mode_changed(int width, int height) override { changes.push_back({width, height}); }
};

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override { machine_reset(); }
    // A watcher is a local of its test and is gone by now, so the machine must let go of its
    // pointer before the next reset.
    void TearDown() override { machine_attach(nullptr); }
};

constexpr uint16_t BLOCK_SEGMENT = 0x2000;
// A real-mode segment counts 16-byte steps, so 0x2000 is linear address 0x20000.
constexpr uint32_t BLOCK = BLOCK_SEGMENT * 16;

TEST_F(AdapterTest, ControllerInformationPointsIntoRom) {
    VideoConfig config;
    config.vbe_modes = {0x101, 0x105};
    video_configure(config);
    // A nonzero DI checks that the offset is added to the segment: the block must appear at
    // 0x20010.
    _go32_dpmi_registers out = int10(0x4F00, 0, 0, 0, BLOCK_SEGMENT, 0x10);
    EXPECT_EQ(out.ax, 0x004F);
    uint32_t block = BLOCK + 0x10;
    char signature[5] = {};
    memory_read(block, signature, 4);
    EXPECT_STREQ(signature, "VESA");
    EXPECT_EQ(word_at(block + 4), 0x0102);
    // Far pointers in the block hold the offset word first and the segment after it, hence bytes 6
    // and 8 here and 14 and 16 for the mode list.
    uint32_t oem = word_at(block + 8) * 16u + word_at(block + 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(memory_pointer(oem)), VIDEO_OEM_NAME);
    uint32_t list = word_at(block + 16) * 16u + word_at(block + 14);
    EXPECT_EQ(word_at(list), 0x101);
    EXPECT_EQ(word_at(list + 2), 0x105);
    EXPECT_EQ(word_at(list + 4), 0xFFFF);
    EXPECT_EQ(word_at(block + 18), 24) << "1.5 MB of video memory in 64 KB blocks";
}

TEST_F(AdapterTest, EmptyListHoldsOnlyTheEndMarker) {
    VideoConfig config;
    config.vbe_modes.clear();
    video_configure(config);
    int10(0x4F00, 0, 0, 0, BLOCK_SEGMENT, 0);
    EXPECT_EQ(word_at(word_at(BLOCK + 16) * 16u + word_at(BLOCK + 14)), 0xFFFF);
}

TEST_F(AdapterTest, WithoutVbeEveryVbeFunctionComesBackUnanswered) {
    VideoConfig config;
    config.vbe_present = false;
    video_configure(config);
    for (uint16_t function : {0x4F00, 0x4F01, 0x4F02, 0x4F03, 0x4F05, 0x4F07}) {
        // The mode goes into both BX and CX because 0x4F02 takes it in BX and 0x4F01 in CX. An
        // unanswered call is recognised by AX still holding the function number.
        _go32_dpmi_registers out = int10(function, 0x101, 0x101, 0, BLOCK_SEGMENT, 0);
        EXPECT_EQ(out.ax, function);
        EXPECT_EQ(out.bx, 0x101);
    }
    EXPECT_EQ(word_at(BLOCK), 0) << "no block was written";
    EXPECT_FALSE(video_state().graphics);
    int10(0x0013);
    EXPECT_TRUE(video_state().graphics) << "the plain BIOS mode set still works";
}

TEST_F(AdapterTest, ModeInformationFields) {
    const struct {
        uint16_t mode;
        uint16_t width, height;
        // Pages beyond the first that fit into 1572864 bytes: 640 x 400 takes 256000, so six fit
        // and the field says 5; 1024 x 768 fits twice and says 1.
        uint8_t image_pages;
    } cases[] = {{0x100, 640, 400, 5}, {0x101, 640, 480, 4}, {0x103, 800, 600, 2}, {0x105, 1024, 768, 1}};
    VideoConfig config;
    config.granularity_kb = 16;
    video_configure(config);
    for (const auto& c : cases) {
        _go32_dpmi_registers out = int10(0x4F01, 0, c.mode, 0, BLOCK_SEGMENT, 0);
        EXPECT_EQ(out.ax, 0x004F);
        // The mask picks attribute bits 0, 1, 3 and 4 and leaves the others unchecked.
        EXPECT_EQ(word_at(BLOCK + 0) & 0x1B, 0x1B);
        EXPECT_EQ(word_at(BLOCK + 4), 16) << "WinGranularity";
        EXPECT_EQ(word_at(BLOCK + 6), 64) << "WinSize";
        EXPECT_EQ(word_at(BLOCK + 8), 0xA000) << "WinASegment";
        EXPECT_EQ(word_at(BLOCK + 16), c.width) << "BytesPerScanLine";
        EXPECT_EQ(word_at(BLOCK + 18), c.width);
        EXPECT_EQ(word_at(BLOCK + 20), c.height);
        EXPECT_EQ(memory_pointer(BLOCK)[25], 8) << "bits per pixel";
        EXPECT_EQ(memory_pointer(BLOCK)[27], 4) << "packed pixel";
        EXPECT_EQ(memory_pointer(BLOCK)[29], c.image_pages);
    }
}

TEST_F(AdapterTest, UnlistedModesAreRefusedAndUnknownListedOnesAre320x200) {
    VideoConfig config;
    config.vbe_modes = {0x101, 0x140};
    video_configure(config);
    // A known pattern goes in first, so that an untouched block can be told from one filled with
    // zeros.
    memory_write(BLOCK, "\x11\x22", 2);
    EXPECT_EQ(int10(0x4F01, 0, 0x105, 0, BLOCK_SEGMENT, 0).ax, 0x014F);
    EXPECT_EQ(word_at(BLOCK), 0x2211) << "a refused request leaves the block";
    EXPECT_EQ(int10(0x4F02, 0x105).ax, 0x014F);
    EXPECT_FALSE(video_state().graphics);

    EXPECT_EQ(int10(0x4F01, 0, 0x140, 0, BLOCK_SEGMENT, 0).ax, 0x004F);
    EXPECT_EQ(word_at(BLOCK + 18), 320);
    EXPECT_EQ(word_at(BLOCK + 20), 200);
    EXPECT_EQ(int10(0x4F02, 0x140).ax, 0x004F);
    EXPECT_EQ(video_state().width, 320);
    // Mode 0x101 is in the list, so the refusal comes from bit 14 alone, the request for a linear
    // frame buffer.
    EXPECT_EQ(int10(0x4F02, 0x4101).ax, 0x014F) << "no linear frame buffer";
}

TEST_F(AdapterTest, ModeSetsClearVideoMemoryAndTellTheFrontEnd) {
    ModeWatcher watcher;
    machine_attach(&watcher);
    const struct {
        uint16_t ax, bx;
        uint16_t mode;
        std::pair<int, int> size;
        // Bit 15 of BX in the VBE call and bit 7 of AL in the BIOS call ask to keep video memory:
        // 0x8103 is mode 0x103 and 0x93 is mode 0x13, both uncleared.
        bool cleared;
    } cases[] = {
        {0x0013, 0, 0x13, {320, 200}, true},
        {0x4F02, 0x0101, 0x101, {640, 480}, true},
        {0x4F02, 0x8103, 0x103, {800, 600}, false},
        {0x4F02, 0x0003, 0x03, {0, 0}, true},
        {0x0093, 0, 0x13, {320, 200}, false},
        {0x0003, 0, 0x03, {0, 0}, true},
    };
    // A case starts in the mode the previous one set, so reordering the table changes where the
    // test bytes land.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Window position and display start are moved off zero first; otherwise the checks that a
        // mode set returns them to zero would prove nothing.
        int10(0x4F05, 0, 0, 3);
        int10(0x4F07, 0, 0, 7);
        window_fill(0, 16, 0x5A);   // lands at bank 3 in a VBE mode, at 0 otherwise
        // This must be worked out before the mode set, since it depends on the old mode: bank 3 is
        // address 196608.
        uint32_t written = video_state().mode >= 0x100 ? 3 * 65536 : 0;
        // Emptied just before the mode set, so the comparison below demands exactly one
        // notification.
        watcher.changes.clear();
        int10(c.ax, c.bx);
        VideoState state = video_state();
        EXPECT_EQ(state.mode, c.mode);
        EXPECT_EQ(int10(0x4F03).bx, c.mode);
        EXPECT_EQ(state.window_position, 0);
        EXPECT_EQ(state.start_line, 0);
        EXPECT_EQ(watcher.changes, (std::vector<std::pair<int, int>>{c.size}));
        EXPECT_EQ(video_byte(written), c.cleared ? 0 : 0x5A);
    }
    watcher.changes.clear();
    int10(0x0012);
    EXPECT_EQ(int10(0x4F02, 0x0012).ax, 0x014F);
    EXPECT_TRUE(watcher.changes.empty()) << "modes the adapter does not offer change nothing";
    EXPECT_EQ(video_state().mode, 3);
}

TEST_F(AdapterTest, WindowAMapsGranularityUnits) {
    // The address is position times granularity: 16 units of 4 KB are 65536. With a granularity of
    // 0, position 9 still means address 0.
    const struct {
        uint16_t granularity;
        uint16_t position;
        uint32_t address;
    } cases[] = {{64, 2, 2 * 65536}, {4, 16, 65536}, {4, 3, 3 * 4096}, {1, 5, 5 * 1024}, {0, 9, 0}};
    for (const auto& c : cases) {
        machine_reset();
        VideoConfig config;
        config.granularity_kb = c.granularity;
        video_configure(config);
        // A VBE mode is needed here, because mode 0x13 ignores the window position.
        int10(0x4F02, 0x105);
        EXPECT_EQ(int10(0x4F05, 0x0000, 0, c.position).ax, 0x004F);
        // BH = 1 asks for the position instead of setting it, and the answer comes in DX.
        EXPECT_EQ(int10(0x4F05, 0x0100).dx, c.position);
        window_fill(100, 8, 0x77);
        EXPECT_EQ(video_byte(c.address + 100), 0x77) << c.granularity << " KB";
        // The byte just before the written run must stay 0, which catches a start that is too low.
        EXPECT_EQ(video_byte(c.address + 99), 0);
    }
    EXPECT_EQ(int10(0x4F05, 0x0001, 0, 1).ax, 0x014F) << "there is no window B";
}

TEST_F(AdapterTest, WritesStopAtTheWindowAndAtTheEndOfVideoMemory) {
    int10(0x4F02, 0x105);
    int10(0x4F05, 0, 0, 1);
    // Only 8 of these 16 bytes fit before the window ends at 0x10000; the rest must not run on
    // into bank 2.
    window_fill(0xFFF8, 16, 0x33);
    EXPECT_EQ(video_byte(65536 + 0xFFFF), 0x33);
    EXPECT_EQ(video_byte(2 * 65536), 0) << "the next bank is not reached through this window";
    // Bank 23 is the last of the 24 banks of 64 KB, so this write ends exactly on the last byte of
    // video memory.
    int10(0x4F05, 0, 0, 23);
    window_fill(0xFFF0, 16, 0x44);
    EXPECT_EQ(video_byte(VIDEO_MEMORY_SIZE - 1), 0x44);
    // In 64 KB units this position is 4294901760, far beyond video memory; byte 0 staying 0 shows
    // that the address does not wrap round.
    int10(0x4F05, 0, 0, 0xFFFF);
    window_fill(0, 0x10000, 0x55);   // entirely past the end: dropped
    EXPECT_EQ(video_byte(0), 0);
}

TEST_F(AdapterTest, Mode13IgnoresTheWindowPosition) {
    int10(0x0013);
    // If the position counted, the bytes would land at 2 * 65536 + 3200 = 134272 instead of 3200.
    int10(0x4F05, 0, 0, 2);
    window_fill(3200, 4, 0x21);
    EXPECT_EQ(video_byte(3200), 0x21);
}

TEST_F(AdapterTest, DisplayStartChoosesTheVisibleRows) {
    int10(0x4F02, 0x101);
    int10(0x4F05, 0, 0, 4);
    window_fill(0, 640, 0x0C);   // byte 262144 = row 409, pixel 384
    // Row 409 starts at 409 * 640 = 261760, and 384 pixels more make 262144, the start of bank 4.
    // The filled bytes therefore become exactly the top row of the picture.
    EXPECT_EQ(int10(0x4F07, 0, 384, 409).ax, 0x004F);
    _go32_dpmi_registers got = int10(0x4F07, 0x0001);
    EXPECT_EQ(got.dx, 409);
    EXPECT_EQ(got.cx, 384);
    VisibleScreen screen;
    ASSERT_TRUE(video_visible_screen(screen));
    EXPECT_EQ(screen.width, 640);
    EXPECT_EQ(screen.height, 480);
    ASSERT_EQ(screen.pixels.size(), 640u * 480u);
    EXPECT_EQ(screen.pixels[0], 0x0C);
    EXPECT_EQ(screen.pixels[639], 0x0C);
    EXPECT_EQ(screen.pixels[640], 0);
    // Row 2400 starts at byte 1536000, so 480 rows from there run past the 1572864 bytes of video
    // memory; the picture must keep its full size all the same.
    int10(0x4F07, 0, 0, 2400);   // past video memory: the monitor sees black
    ASSERT_TRUE(video_visible_screen(screen));
    EXPECT_EQ(screen.pixels.size(), 640u * 480u);
    EXPECT_EQ(int10(0x4F07, 0x0002).ax, 0x014F);
}

TEST_F(AdapterTest, TextModeShowsNoPicture) {
    VisibleScreen screen;
    EXPECT_FALSE(video_visible_screen(screen));
}

// A monitor's kept picture is copied again only when the screen differs from it in a pixel,
// a colour, the display start or the mode; the part past video memory reads as black.
TEST_F(AdapterTest, KeptPictureIsCopiedOnlyWhenTheScreenDiffers) {
    // The same picture is carried through all the steps, since the update compares the screen with
    // what it already holds.
    VisibleScreen kept;
    bool changed = true;
    EXPECT_FALSE(video_visible_screen_update(kept, &changed));   // text mode: nothing shown
    EXPECT_EQ(kept.width, 0);
    int10(0x0013);
    struct Step {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so the steps work on the
        // global adapter alone.
        void (*act)();
        bool changed;
    };
    // Order matters: the expected flag compares a step with the picture left by the one before.
    // The pixel at the top left, for example, leaves the view when the start moves down a row, so
    // the black picture further on is no change.
    const Step steps[] = {
        {"the first picture", [] {}, true},
        {"the same screen", [] {}, false},
        {"a pixel written", [] { window_fill(64000 - 1, 1, 7); }, true},
        {"the same byte again", [] { window_fill(64000 - 1, 1, 7); }, false},
        {"a colour", [] { outportb(0x3C8, 200); for (int i = 0; i < 3; i++) outportb(0x3C9, 9); }, true},
        {"another mode", [] { int10(0x4F02, 0x101); }, true},
        {"a pixel at the top left", [] { window_fill(0, 1, 5); }, true},
        {"the display start a row on: the pixel out of sight", [] { int10(0x4F07, 0, 0, 1); }, true},
        {"the display start past video memory: black as before", [] { int10(0x4F07, 0, 0, 2400); }, false},
        {"the display start back at the pixel", [] { int10(0x4F07, 0, 0, 0); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        ASSERT_TRUE(video_visible_screen_update(kept, &changed)) << step.what;
        EXPECT_EQ(changed, step.changed) << step.what;
        VisibleScreen now;
        // A full copy taken afresh is the reference, so an update that wrongly reports no change
        // is caught by its stale pixels or colours.
        ASSERT_TRUE(video_visible_screen(now));
        EXPECT_EQ(kept.width, now.width) << step.what;
        EXPECT_EQ(kept.height, now.height) << step.what;
        EXPECT_EQ(kept.pixels, now.pixels) << step.what;
        EXPECT_EQ(std::memcmp(kept.dac, now.dac, sizeof now.dac), 0) << step.what;
    }
}

TEST_F(AdapterTest, DacTakesSixBitsWithAutoIncrement) {
    outportb(0x3C8, 254);
    // Nine writes fill three entries, 254, 255 and 0, and leave the index at 1. Only the low six
    // bits are kept: 0x40 becomes 0 and 0xFF becomes 0x3F.
    for (uint8_t v : {0x3F, 0x40, 0xFF, 1, 2, 3, 4, 5, 6}) outportb(0x3C9, v);
    VideoState state = video_state();
    EXPECT_EQ(state.dac[254 * 3 + 0], 0x3F);
    EXPECT_EQ(state.dac[254 * 3 + 1], 0x00);
    EXPECT_EQ(state.dac[254 * 3 + 2], 0x3F);
    EXPECT_EQ(state.dac[255 * 3 + 2], 3);
    EXPECT_EQ(state.dac[0 * 3 + 0], 4) << "the index wraps from 255 to 0";
    EXPECT_EQ(state.dac[0 * 3 + 2], 6);
    EXPECT_EQ(inportb(0x3C8), 1);

    // Reading has its own index port and also wraps: after the three components of entry 255, the
    // fourth read is the red of entry 0.
    outportb(0x3C7, 255);
    EXPECT_EQ(inportb(0x3C7), 3);
    uint8_t read[4];
    for (uint8_t& v : read) v = inportb(0x3C9);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[2], 3);
    EXPECT_EQ(read[3], 4);
    outportb(0x3C8, 9);
    // A single component leaves the entry unfinished. If the next index write did not start over
    // at red, 20 would go to green, which is byte 28, instead of byte 27.
    outportb(0x3C9, 10);
    outportb(0x3C8, 9);   // a new index starts again at red
    outportb(0x3C9, 20);
    EXPECT_EQ(video_state().dac[27], 20);
    EXPECT_EQ(video_state().dac[28], 0);
}

TEST_F(AdapterTest, LogIsOffUntilAskedAndBounded) {
    int10(0x0013);
    window_fill(0, 10, 1);
    EXPECT_TRUE(video_log().empty());
    video_log_enable(true);
    _go32_dpmi_registers out = int10(0x4F03);
    // The write asks for 64 bytes, but only 16 remain between 0xFFF0 and the window's end, and the
    // log records those 16.
    window_fill(0xFFF0, 0x40, 1);
    std::vector<VideoEvent> log = video_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].in.ax, 0x4F03);
    EXPECT_EQ(log[0].out.bx, out.bx);
    EXPECT_EQ(log[1].kind, VideoEvent::Kind::window_write);
    EXPECT_EQ(log[1].offset, 0xFFF0u);
    EXPECT_EQ(log[1].length, 16u) << "the bytes the window took";
    for (size_t i = 0; i < VIDEO_LOG_MAX + 10; i++) int10(0x4F03);
    EXPECT_EQ(video_log().size(), VIDEO_LOG_MAX);
    video_log_clear();
    EXPECT_TRUE(video_log().empty());
    machine_reset();
    int10(0x4F03);
    EXPECT_TRUE(video_log().empty()) << "a reset turns the log off";
}

// A monitor thread reads whole pictures while the program copies frames; each picture must be
// one frame or the next, never a mixture within one copy.
TEST_F(AdapterTest, MonitorReadsWhileTheProgramWrites) {
    int10(0x0013);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // A frame is a single value throughout, so one pixel that differs from the first proves a
    // mixture of two frames.
    std::thread monitor([&] {
        VisibleScreen screen;
        while (!done) {
            if (!video_visible_screen(screen)) continue;
            uint8_t first = screen.pixels[0];
            for (size_t i = 0; i < 64000; i++) {
                if (screen.pixels[i] != first) {
                    torn++;
                    // Leaving the loop counts a mixed picture once, however many of its pixels
                    // differ.
                    break;
                }
            }
        }
    });
    for (int frame = 0; frame < 300; frame++) {
        // The whole frame goes in one copy, which is the unit that must not be seen half done;
        // split into several, mixed pictures would be legitimate. The value wraps after 255, but
        // neighbouring frames still differ.
        window_fill(0, 64000, uint8_t(frame));
        outportb(0x3C8, uint8_t(frame));
        outportb(0x3C9, 1);
    }
    // The monitor leaves its loop only on this flag, so it must be set before the join.
    done = true;
    monitor.join();
    EXPECT_EQ(torn, 0);
}

// A 6-bit DAC intensity shows as (v << 2) | (v >> 4): 0 black, 63 full 255, all 64 values
// strictly increasing; bits above the low six are not part of the value.
TEST(DacConversion, AllSixtyFourValuesFollowTheFormula) {
    for (unsigned v = 0; v < 64; v++) {
        // Repeating the top two bits at the bottom stretches the range to the full 255: 32 gives
        // 128 | 2 = 130, and 63 gives 252 | 3 = 255.
        ASSERT_EQ(dac_to_8bit(uint8_t(v)), (v << 2) | (v >> 4)) << v;
        ASSERT_EQ(dac_to_8bit(uint8_t(v | 0xC0)), dac_to_8bit(uint8_t(v))) << v;
        if (v > 0) {
            ASSERT_GT(dac_to_8bit(uint8_t(v)), dac_to_8bit(uint8_t(v - 1))) << v;
        }
    }
    EXPECT_EQ(dac_to_8bit(63), 255);
}

}  // namespace
