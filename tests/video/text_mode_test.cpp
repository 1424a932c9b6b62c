// Text mode 3 on the adapter: text memory at 0xB8000, the mode set's blanking, the BIOS
// teletype (controls, wrapping, scrolling) and the cursor calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dpmi.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

// The tests drive the video BIOS through int10, which hands back the registers as the call left
// them, so the same helper sets state and reads answers. teletype sends characters one call at a
// time; screen and row_text then look at the visible page, while text_memory_is reads conventional
// memory directly. The machine is shared by the whole process, so the fixture resets it before
// each test, and a loop over cases has to reset it again itself. After further output the tests
// take a new TextScreen before checking rows.
_go32_dpmi_registers int10(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    _go32_dpmi_registers regs{};
    regs.ax = ax;
    regs.bx = bx;
    regs.dx = dx;
    _go32_dpmi_simulate_int(0x10, &regs);
    return regs;
}

void teletype(const std::string& text) {
    // AH 0Eh is teletype output, AL the character. Without the uint8_t cast a signed char above
    // 7Fh would be sign-extended over AH: E9h would give FFE9h instead of 0EE9h.
    for (char c : text) int10(uint16_t(0x0E00 | uint8_t(c)));
}

TextScreen screen() {
    TextScreen s;
    EXPECT_TRUE(video_text_screen(s));
    return s;
}

// Row `row` of page 0 as characters, trailing blanks dropped.
std::string row_text(const TextScreen& s, int row) {
    std::string text;
    // A cell is two bytes, character then attribute, so row 1, column 2 has its character at (80 +
    // 2) * 2 = 164.
    for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++) text += char(s.cells[(row * VIDEO_TEXT_COLUMNS + column) * 2]);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Every cell of text memory (all 32 KB) holds `character` in `attribute`.
bool text_memory_is(uint8_t character, uint8_t attribute) {
    std::vector<uint8_t> bytes(VIDEO_TEXT_MEMORY_SIZE);
    // This reads far past the 4000 bytes of one 80 x 25 page, so blanking just the visible page
    // would not pass.
    dosmemget(VIDEO_TEXT_ADDRESS, bytes.size(), bytes.data());
    for (size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i] != character || bytes[i + 1] != attribute) return false;
    }
    return true;
}

void scribble_text_memory() {
    std::vector<uint8_t> junk(VIDEO_TEXT_MEMORY_SIZE, 0x5A);
    movedata(_go32_my_ds(), reinterpret_cast<uintptr_t>(junk.data()), _go32_conventional_mem_selector(),
             VIDEO_TEXT_ADDRESS, junk.size());
}

class TextModeTest : public ::testing::Test {
protected:
    void SetUp() override { machine_reset(); }
};

TEST_F(TextModeTest, ModeThreeBlanksTextMemoryInLightGreyAndHomesTheCursor) {
    EXPECT_TRUE(text_memory_is(' ', 0x07)) << "power-on text mode";
    teletype("abc");
    scribble_text_memory();
    EXPECT_TRUE(text_memory_is(0x5A, 0x5A)) << "movedata writes text memory";

    // Bit 7 of AL asks for memory to be kept: 83h is mode 3 with that bit, so the junk has to
    // survive until the plain 03h.
    int10(0x0083);   // mode 3, keeping memory
    EXPECT_TRUE(text_memory_is(0x5A, 0x5A));
    int10(0x0003);
    EXPECT_TRUE(text_memory_is(' ', 0x07));
    EXPECT_EQ(screen().cursor_column, 0);
    EXPECT_EQ(screen().cursor_row, 0);

    // A graphics mode clears it as well, and shows no text screen.
    scribble_text_memory();
    int10(0x0013);
    TextScreen none;
    EXPECT_FALSE(video_text_screen(none));
    // Graphics modes clear to zero bytes, not to the space and 07h pair of text mode.
    EXPECT_TRUE(text_memory_is(0, 0));
    teletype("hidden");
    int10(0x0003);
    EXPECT_EQ(row_text(screen(), 0), "");
}

TEST_F(TextModeTest, TeletypeControls) {
    struct Case {
        const char* text;
        std::vector<std::string> rows;
        int column, row;
    };
    const Case cases[] = {
        {"Select mode:", {"Select mode:"}, 12, 0},
        {"ab\rc", {"cb"}, 1, 0},
        {"ab\nc", {"ab", "  c"}, 3, 1},              // line feed keeps the column
        {"ab\r\nc", {"ab", "c"}, 1, 1},
        {"ab\bc", {"ac"}, 2, 0},                      // backspace moves, does not erase
        {"\bx", {"x"}, 1, 0},                         // none at column 0
        {"a\ab", {"ab"}, 2, 0},                       // the bell shows nothing
        {"\tx", {"        x"}, 9, 0},
        {"abcdefgh\tx", {"abcdefgh        x"}, 17, 0},
        {"abc\td", {"abc     d"}, 9, 0},
    };
    for (const Case& c : cases) {
        // Without this reset a case would start at the cursor and on the text the last one left.
        machine_reset();
        teletype(c.text);
        TextScreen s = screen();
        for (size_t r = 0; r < c.rows.size(); r++) EXPECT_EQ(row_text(s, int(r)), c.rows[r]) << c.text;
        // The row after the last expected one must be blank, which catches a stray line feed.
        EXPECT_EQ(row_text(s, int(c.rows.size())), "") << c.text;
        EXPECT_EQ(s.cursor_column, c.column) << c.text;
        EXPECT_EQ(s.cursor_row, c.row) << c.text;
        EXPECT_EQ(s.cells[1], 0x07) << c.text;
    }
}

TEST_F(TextModeTest, LongLinesWrapAndTheBottomRowScrolls) {
    teletype(std::string(80, 'x') + "y");
    EXPECT_EQ(row_text(screen(), 0), std::string(80, 'x'));
    EXPECT_EQ(row_text(screen(), 1), "y");

    int10(0x0003);
    for (int i = 0; i < 30; i++) teletype("line " + std::to_string(i) + "\r\n");
    TextScreen s = screen();
    for (int row = 0; row < 24; row++) EXPECT_EQ(row_text(s, row), "line " + std::to_string(row + 6));
    EXPECT_EQ(row_text(s, 24), "");
    EXPECT_EQ(s.cursor_row, 24);
    EXPECT_EQ(s.cursor_column, 0);
    for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++) {
        EXPECT_EQ(s.cells[(24 * VIDEO_TEXT_COLUMNS + column) * 2 + 1], 0x07) << "the new row's attribute";
    }

    // Wrapping at the bottom right scrolls too.
    int10(0x0200, 0, 24 << 8 | 79);
    teletype("AB");
    s = screen();
    EXPECT_EQ(row_text(s, 22), "line 29");
    EXPECT_EQ(row_text(s, 23), std::string(79, ' ') + "A");
    EXPECT_EQ(row_text(s, 24), "B");
}

TEST_F(TextModeTest, CursorCallsSetAndReportThePosition) {
    int10(0x0200, 0, 3 << 8 | 10);
    teletype("here");
    _go32_dpmi_registers r = int10(0x0300);
    // Four characters from column 10 leave the cursor at 14, still on row 3.
    EXPECT_EQ(r.dx, 3 << 8 | 14);
    EXPECT_EQ(r.cx, 0x0607);
    EXPECT_EQ(row_text(screen(), 3), std::string(10, ' ') + "here");

    // Off the screen, or another page: ignored.
    for (uint16_t dx : {uint16_t(25 << 8), uint16_t(80), uint16_t(0xFFFF)}) int10(0x0200, 0, dx);
    // BH holds the page, so BX 0100h addresses page 1.
    int10(0x0200, 0x0100, 0);
    EXPECT_EQ(int10(0x0300).dx, 3 << 8 | 14);
}

TEST_F(TextModeTest, ConsoleTeletypeWritesLikeTheBiosCall) {
    video_teletype("one\r\ntwo\tend", 12);
    TextScreen s = screen();
    EXPECT_EQ(row_text(s, 0), "one");
    EXPECT_EQ(row_text(s, 1), "two     end");

    // Text memory beyond its 32 KB is not there.
    uint8_t bytes[4] = {1, 2, 3, 4};
    // The write straddles the end: two bytes are stored and two dropped. The 9s show that the read
    // fills the outside bytes with 0 instead of leaving them alone.
    video_text_write(VIDEO_TEXT_MEMORY_SIZE - 2, bytes, 4);
    uint8_t back[4] = {9, 9, 9, 9};
    video_text_read(VIDEO_TEXT_MEMORY_SIZE - 2, back, 4);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{1, 2, 0, 0}));
}

}  // namespace
