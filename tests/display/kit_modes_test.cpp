// The display kit's life over the emulated adapter: construction outcomes and their reports,
// the BIOS sequences of entering and leaving graphics, destruction and the palette helpers.
#include <memory>

#include "kit_fixture.h"
#include "platform/memory.h"
#include "support/support.h"

namespace {

// Width and height stay 0 for constructions that fail before the mode's size is known. Those
// refused later, for granularity or row count, still expect the real size, so their cases fill it
// in.
struct ConstructionCase {
    const char* name;
    int mode;
    VideoConfig config;
    int status;
    const char* report;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Builds an adapter that lists exactly these modes. The sizes are needed only for modes whose
// dimensions the emulated adapter should be told, such as 107h at 1280 by 1024.
VideoConfig adapter_with(std::vector<uint16_t> modes, uint16_t granularity = 64,
                         std::vector<VideoModeSize> sizes = {}) {
    VideoConfig config;
    config.vbe_modes = std::move(modes);
    config.granularity_kb = granularity;
    config.mode_sizes = std::move(sizes);
    return config;
}

VideoConfig without_vbe() {
    VideoConfig config;
    config.vbe_present = false;
    return config;
}

// 256 listed modes and no room for the end marker within the kit's copy.
VideoConfig unended_list(uint16_t including) {
    // The filler 200h is neither the end marker nor a mode that the cases ask for, so only entry
    // 10 decides whether the wanted mode is in the list.
    std::vector<uint16_t> modes(256, 0x200);
    modes[10] = including;
    return adapter_with(modes);
}

const VideoConfig STANDARD;

// Several rows pin an order of checks. The mode number is cut to 16 bits for the lookup, so 10101h
// finds 101h, yet the report prints it whole. FFFFh ends the list: a mode after it is missing, and
// asking for FFFFh itself fails. A list without an end is refused even when it holds the mode.
// Granularity 128 fails because 64 is not a multiple of it, and 1200 rows exceed the 1024 that the
// row table can hold.
std::vector<ConstructionCase> construction_cases() {
    return {
        {"vga", 0x63, STANDARD, VESA_READY, "VESA library ready to work in mode 63h\n.", 320, 200},
        {"vga_needs_no_vbe", 0x63, without_vbe(), VESA_READY, "VESA library ready to work in mode 63h\n.", 320, 200},
        {"m100", 0x100, STANDARD, VESA_READY, "VESA library ready to work in mode 100h\n.", 640, 400},
        {"m101", 0x101, STANDARD, VESA_READY, "VESA library ready to work in mode 101h\n.", 640, 480},
        {"m103", 0x103, STANDARD, VESA_READY, "VESA library ready to work in mode 103h\n.", 800, 600},
        {"m105", 0x105, STANDARD, VESA_READY, "VESA library ready to work in mode 105h\n.", 1024, 768},
        {"high_bits_dropped", 0x10101, STANDARD, VESA_READY, "VESA library ready to work in mode 10101h\n.", 640, 480},
        {"no_vbe", 0x101, without_vbe(), VESA_NO_VBE, "This card has no hardware VESA support.\n"},
        {"not_listed", 0x105, adapter_with({0x100, 0x101}), VESA_MODE_MISSING, "Mode 105h is not supported.\n"},
        {"empty_list", 0x100, adapter_with({}), VESA_MODE_MISSING, "Mode 100h is not supported.\n"},
        {"after_end_marker", 0x101, adapter_with({0x100, 0xFFFF, 0x101}), VESA_MODE_MISSING, "Mode 101h is not supported.\n"},
        {"end_marker_asked", 0xFFFF, STANDARD, VESA_MODE_MISSING, "Mode ffffh is not supported.\n"},
        {"unended_list", 0x101, unended_list(0x300), VESA_LIST_UNENDED, "The VESA mode list of this card has no end marker.\n"},
        {"unended_list_listing_it", 0x101, unended_list(0x101), VESA_LIST_UNENDED, "The VESA mode list of this card has no end marker.\n"},
        {"granularity_4", 0x101, adapter_with({0x101}, 4), VESA_READY, "VESA library ready to work in mode 101h\n.", 640, 480},
        {"granularity_1", 0x101, adapter_with({0x101}, 1), VESA_READY, "VESA library ready to work in mode 101h\n.", 640, 480},
        {"granularity_0", 0x101, adapter_with({0x101}, 0), VESA_BAD_GRANULARITY,
         "Mode 101h has a window granularity of 0 KB, which does not divide 64 KB.\n", 640, 480},
        {"granularity_3", 0x103, adapter_with({0x103}, 3), VESA_BAD_GRANULARITY,
         "Mode 103h has a window granularity of 3 KB, which does not divide 64 KB.\n", 800, 600},
        {"granularity_128", 0x101, adapter_with({0x101}, 128), VESA_BAD_GRANULARITY,
         "Mode 101h has a window granularity of 128 KB, which does not divide 64 KB.\n", 640, 480},
        {"rows_1024", 0x107, adapter_with({0x107}, 64, {{0x107, 1280, 1024}}), VESA_READY,
         "VESA library ready to work in mode 107h\n.", 1280, 1024},
        {"rows_1200", 0x120, adapter_with({0x120}, 64, {{0x120, 1600, 1200}}), VESA_TOO_MANY_ROWS,
         "Mode 120h has 1200 rows; at most 1024 are supported.\n", 1600, 1200},
        {"unknown_listed_mode", 0x130, adapter_with({0x130}), VESA_READY, "VESA library ready to work in mode 130h\n.", 320, 200},
    };
}

// A case as gtest prints it in a failure: its name.
void PrintTo(const ConstructionCase& c, std::ostream* os) { *os << c.name; }

// KitTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Construction : public KitTest, public ::testing::WithParamInterface<ConstructionCase> {};

TEST_P(Construction, StatusReportAndSize) {
    const ConstructionCase& c = GetParam();
    // SetUp has powered on a default adapter, so the case's own has to replace it before the kit
    // is built and questions it.
    power_on(c.config);
    VESAKit kit(c.mode);
    EXPECT_EQ(kit.Status, c.status);
    EXPECT_EQ(kit.Mode, c.mode);
    EXPECT_EQ(kit.Width, c.width);
    EXPECT_EQ(kit.Height, c.height);
    // The frame buffer exists exactly when construction succeeded; every failure leaves the
    // pointer null.
    EXPECT_EQ(kit.Buffer != nullptr, c.status == VESA_READY);
    testing::internal::CaptureStderr();
    kit.report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    EXPECT_FALSE(video_state().graphics) << "construction never switches the screen";
}

INSTANTIATE_TEST_SUITE_P(Kit, Construction, ::testing::ValuesIn(construction_cases()),
                         CaseName());

// Mode 63h is the plain 320 by 200 screen. Its row table is filled during construction, unlike
// that of the VBE modes, and holds row times 320: row 199 starts at 199 * 320 = 63680.
TEST_F(KitTest, VgaConstructionNeedsNoBiosAndFillsTheRowTable) {
    VESAKit kit(0x63);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(kit.OldMode, 3);
    EXPECT_EQ(kit.Granularity, 0);
    EXPECT_EQ(VESAoffst[1], 320);
    EXPECT_EQ(VESAoffst[199], 63680);
}

// The three questions come in a fixed order: controller information (4F00h), mode information
// (4F01h) and the current mode (4F03h), whose answer is kept as OldMode.
TEST_F(KitTest, VbeConstructionAsksControllerModeAndCurrentMode) {
    VESAKit kit(0x103);
    std::vector<VideoEvent> log = video_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].in.ax, 0x4F00);
    EXPECT_EQ(log[0].in.di, 0);
    // The BIOS is given a real-mode segment while the kit keeps a linear address, hence the factor
    // of 16.
    EXPECT_EQ(kit.DosBuf, log[0].in.es * 16);
    EXPECT_EQ(log[1].in.ax, 0x4F01);
    EXPECT_EQ(log[1].in.cx, 0x103);
    EXPECT_EQ(log[1].in.di, 0);
    EXPECT_NE(log[1].in.es, log[0].in.es) << "each information block is a block of its own";
    EXPECT_EQ(log[2].in.ax, 0x4F03);
    EXPECT_EQ(kit.OldMode, 3);
    EXPECT_EQ(kit.Granularity, 64);
    EXPECT_EQ(kit.OEMName, VIDEO_ROM_SEGMENT * 16 + VIDEO_ROM_OEM_OFFSET);
    EXPECT_STREQ(reinterpret_cast<const char*>(memory_pointer(uint32_t(kit.OEMName))), VIDEO_OEM_NAME);
    // The kit's own copy of the list must include the FFFFh marker, because the search for a mode
    // stops there.
    const uint16_t listed[] = {0x100, 0x101, 0x103, 0x105, 0xFFFF};
    for (int i = 0; i < 5; i++) EXPECT_EQ(kit.ModeList[i], listed[i]);
}

// The number of calls shows how far construction got. A missing mode is found in the controller's
// list, before any mode information is requested. A bad granularity or too many rows are seen only
// after 4F01h, and the current mode is then never asked.
TEST_F(KitTest, FailedConstructionsStopWhereTheyFail) {
    struct Case {
        VideoConfig config;
        int mode;
        std::vector<unsigned> functions;   // AX of each BIOS call, in order
    };
    const Case cases[] = {
        {without_vbe(), 0x101, {0x4F00}},
        {adapter_with({0x100}), 0x101, {0x4F00}},
        {adapter_with({0x101}, 0), 0x101, {0x4F00, 0x4F01}},
        {adapter_with({0x120}, 64, {{0x120, 1600, 1200}}), 0x120, {0x4F00, 0x4F01}},
    };
    for (const Case& c : cases) {
        power_on(c.config);
        { VESAKit kit(c.mode); }   // and destruction changes nothing
        // The log is read after the kit's scope has closed, so a BIOS call made by the destructor
        // would show up here too.
        std::vector<unsigned> functions;
        for (const VideoEvent& e : video_log()) functions.push_back(e.in.ax);
        EXPECT_EQ(functions, c.functions) << "mode " << std::hex << c.mode;
    }
}

// The two information blocks are allocated one at a time, each before the BIOS call that fills it.
// With no memory at all nothing is called; with room for only the first block, just the controller
// call is made.
TEST_F(KitTest, NoConventionalMemoryForEitherBlock) {
    memory_set_fail_allocations(true);
    VESAKit first(0x101);
    EXPECT_EQ(first.Status, VESA_NO_DOS_MEMORY);
    EXPECT_TRUE(calls().empty());

    // Room for the controller block (17 paragraphs) but not for the mode block after it.
    power_on(VideoConfig{});
    // This leaves 20 paragraphs free. The controller block takes 17 of them, and the 3 that remain
    // are too few for the mode block. The allocation has to succeed, so it also relies on the
    // power-on having ended the forced failures above.
    ASSERT_NE(memory_allocate(MEMORY_END_SEGMENT - MEMORY_FIRST_SEGMENT - 20), 0);
    VESAKit second(0x101);
    EXPECT_EQ(second.Status, VESA_NO_DOS_MEMORY);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(second.Buffer, nullptr);
    testing::internal::CaptureStderr();
    second.report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Not enough conventional memory for the VESA information block.\n");
}

// The values on both sides of the known range must be harmless: report prints nothing for them
// instead of reading outside its messages.
TEST_F(KitTest, ReportPrintsNothingForStatus3OrUnknownValues) {
    VESAKit kit(0x63);
    for (int status : {VESA_NO_BUFFER, -1, 9, 1000}) {
        kit.Status = status;
        testing::internal::CaptureStderr();
        kit.report();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << status;
    }
    // The status is put back before the destructor runs, so the kit is destroyed in the state it
    // was really built in.
    kit.Status = VESA_READY;
}

// The log is cleared first because construction leaves its own three calls in it. A hit does more
// than answer 1: it also loads the found mode's size into the kit, here replacing 640 by 480 with
// 1024 by 768.
TEST_F(KitTest, ModeExistWalksToTheEndMarkerOnly) {
    VESAKit kit(0x101);
    video_log_clear();
    EXPECT_EQ(kit.VESAModeExist(0xFFFF), 0);
    EXPECT_EQ(kit.VESAModeExist(0x102), 0);
    EXPECT_TRUE(calls().empty()) << "a miss asks the adapter nothing";
    EXPECT_EQ(kit.VESAModeExist(0x105), 1);
    EXPECT_EQ(kit.Width, 1024u);
    EXPECT_EQ(kit.Height, 768u);
}

// The expected BIOS calls for entering graphics, for closing, and for destroying a kit that is
// still in graphics.
struct ModeChange {
    int mode;
    std::vector<std::string> init, close, destroy_active;
};

// A VBE kit closes by setting the old mode 3 through 4F02h and moving the window back to 0; its
// destructor does the same and then also sets mode 3 through the plain BIOS call. A VGA kit needs
// only that plain call in both cases. Each kit is entered again after closing, which shows that
// the cycle can be repeated.
TEST_F(KitTest, EnteringAndLeavingGraphics) {
    const ModeChange cases[] = {
        {0x63, {bios(0x0013)}, {bios(0x0003)}, {bios(0x0003)}},
        {0x101, {set_vbe_mode(0x101), bank(0)}, {set_vbe_mode(3), bank(0)},
         {set_vbe_mode(3), bank(0), bios(0x0003)}},
    };
    for (const ModeChange& c : cases) {
        SCOPED_TRACE(c.mode);
        power_on(VideoConfig{});
        auto kit = std::make_unique<VESAKit>(c.mode);
        video_log_clear();
        kit->VESAClose256();
        EXPECT_TRUE(calls().empty()) << "Close256 does nothing unless graphics is on";

        kit->VESAInit256();
        EXPECT_EQ(calls(), c.init);
        EXPECT_EQ(kit->Status, VESA_ACTIVE);
        EXPECT_EQ(video_state().width, int(kit->Width));
        EXPECT_EQ(video_state().height, int(kit->Height));
        video_log_clear();
        kit->VESAInit256();
        EXPECT_TRUE(calls().empty()) << "a second Init256 does nothing";

        kit->VESAClose256();
        EXPECT_EQ(calls(), c.close);
        EXPECT_EQ(kit->Status, VESA_READY);
        EXPECT_FALSE(video_state().graphics);
        // Returning to text mode must not disturb the row table: in 101h the last row still starts
        // at 479 * 640 = 306560.
        EXPECT_EQ(VESAoffst[kit->Height - 1], int((kit->Height - 1) * kit->Width));

        kit->VESAInit256();
        video_log_clear();
        // The kit is destroyed while active, so the destructor itself has to restore text mode.
        kit.reset();
        EXPECT_EQ(calls(), c.destroy_active);
        EXPECT_FALSE(video_state().graphics);
    }
}

// Only a kit in graphics has a screen to restore; one that was merely constructed must leave the
// adapter alone.
TEST_F(KitTest, DestroyingAReadyKitChangesNoMode) {
    auto kit = std::make_unique<VESAKit>(0x105);
    video_log_clear();
    kit.reset();
    EXPECT_TRUE(calls().empty());
}

// The table is shared by all kits, so it is filled with -1 first to show which entries each step
// writes. The expected offsets are row times width, for example 767 * 1024 = 785408 in 105h.
// Entries from Height onwards must keep their -1.
TEST_F(KitTest, ModeSetFillsTheRowTable) {
    const struct {
        int mode;
        int last_row;
        int offset;
    } cases[] = {{0x101, 479, 306560}, {0x105, 767, 785408}, {0x100, 399, 255360}};
    for (const auto& c : cases) {
        std::fill(VESAoffst, VESAoffst + VESA_MAX_ROWS, -1);
        VESAKit kit(c.mode);
        EXPECT_EQ(VESAoffst[c.last_row], -1) << "a VBE construction leaves the table alone";
        kit.VESAInit256();
        EXPECT_EQ(VESAoffst[c.last_row], c.offset);
        EXPECT_EQ(VESAoffst[c.last_row + 1], -1) << "rows past Height are not written";
    }
}

// Callers count banks of 64 KB while the adapter counts in units of its granularity, so the
// position is bank * 64 / granularity: bank 12 at 4 KB is 12 * 16 = 192. Bank stores this scaled
// position, not the number passed in.
TEST_F(KitTest, SetBankScalesByGranularity) {
    const struct {
        uint16_t granularity;
        unsigned bank;
        unsigned position;
    } cases[] = {{64, 3, 3}, {4, 1, 16}, {4, 12, 192}, {16, 5, 20}, {1, 2, 128}};
    for (const auto& c : cases) {
        power_on(adapter_with({0x105}, c.granularity));
        VESAKit kit(0x105);
        video_log_clear();
        kit.VESASetBank(uint16_t(c.bank));
        EXPECT_EQ(calls(), std::vector<std::string>{bank(c.position)}) << c.granularity;
        EXPECT_EQ(kit.Bank, c.position);
        EXPECT_EQ(video_state().window_position, c.position);
    }
}

// VESASetBank does nothing on a VGA kit and Bank stays 0. VESASetMode, however, still goes through
// 4F02h, and the row table keeps its 320-byte rows afterwards.
TEST_F(KitTest, VgaKitHasNoWindowToMove) {
    VESAKit kit(0x63);
    kit.VESASetBank(3);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(kit.Bank, 0);
    EXPECT_EQ(kit.VESASetMode(0x13), 0);
    EXPECT_EQ(calls(), std::vector<std::string>{set_vbe_mode(0x13)});
    EXPECT_EQ(VESAoffst[199], 63680);
}

// The answer follows the adapter: text mode 3 after construction, since that switches nothing, and
// the kit's own mode once graphics is on.
TEST_F(KitTest, GetModeAnswersTheCurrentMode) {
    VESAKit kit(0x103);
    EXPECT_EQ(kit.VESAGetMode(), 3);
    kit.VESAInit256();
    EXPECT_EQ(kit.VESAGetMode(), 0x103);
}

TEST_F(KitTest, PaletteGoesToTheDacUnchanged) {
    VESAKit kit(0x63);
    char palette[768];
    // Values stay within 0 to 63, the range of a DAC component, and neighbouring bytes differ, so
    // a shifted or swapped component would be noticed.
    for (int i = 0; i < 768; i++) palette[i] = char((i * 7) % 64);
    kit.VESASet256Palette(palette);
    VideoState state = video_state();
    for (int i = 0; i < 768; i++) ASSERT_EQ(state.dac[i], (i * 7) % 64) << i;
    EXPECT_TRUE(calls().empty()) << "the palette needs no BIOS call";
}

// The 256 colours share 64 grey levels, so colour j gets level j / 4 in all three components:
// colours 0 to 3 are black and 252 to 255 are the brightest level, 63.
TEST_F(KitTest, GreyRampHasFourColoursPerLevel) {
    VESAKit kit(0x101);
    kit.VESAPal();
    VideoState state = video_state();
    for (int j = 0; j < 256; j++) {
        for (int c = 0; c < 3; c++) ASSERT_EQ(state.dac[3 * j + c], j / 4) << "colour " << j;
    }
    EXPECT_EQ(state.dac[3 * 3], 0);
    EXPECT_EQ(state.dac[3 * 252], 63);
}

}  // namespace
