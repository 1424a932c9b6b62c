// The console: the BIOS keyboard handler's characters, the type-ahead buffer that getch reads,
// waits answered by another keyboard, and the output streams copied to the text screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/conio.h"
#include "platform/console_output.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "support/support.h"

namespace {

// The characters a sequence of scan bytes types, each key as getch delivers it.
std::vector<int> typed(const std::vector<uint8_t>& bytes) {
    BiosKeyboardState state;
    std::vector<int> out;
    for (uint8_t byte : bytes) {
        BiosKey key = bios_key_translate(state, byte);
        if (!key.typed) continue;
        out.push_back(key.character);
        if (key.character == 0) out.push_back(key.scan);
    }
    return out;
}

TEST(BiosKeys, ScanCodesTypeTheirCharacters) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<int> characters;
    };
    const Case cases[] = {
        {"digits of the menu", {0x02, 0x82, 0x04, 0x84, 0x06, 0x86}, {'1', '3', '5'}},
        {"space, enter, escape", {0x39, 0xB9, 0x1C, 0x9C, 0x01, 0x81}, {' ', '\r', 0x1B}},
        {"letters", {0x1E, 0x9E, 0x2C, 0xAC}, {'a', 'z'}},
        {"shift", {0x2A, 0x1E, 0x02, 0xAA, 0x1E}, {'A', '!', 'a'}},
        {"right shift", {0x36, 0x35, 0xB6}, {'?'}},
        {"caps lock turns letters only", {0x3A, 0xBA, 0x1E, 0x02, 0x2A, 0x1E}, {'A', '1', 'a'}},
        {"ctrl", {0x1D, 0x2E, 0x9D, 0x2E}, {3, 'c'}},
        {"keypad digits with num lock on", {0x48, 0xC8, 0x4F, 0x4A}, {'8', '1', '-'}},
        {"num lock off: keypad arrows", {0x45, 0xC5, 0x48}, {0, 0x48}},
        {"cursor block arrows", {0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x4B}, {0, 0x48, 0, 0x4B}},
        {"the cursor block's fake shift", {0xE0, 0x2A, 0xE0, 0x47, 0x1E}, {0, 0x47, 'a'}},
        {"keypad enter and divide", {0xE0, 0x1C, 0xE0, 0x35}, {'\r', '/'}},
        {"function keys", {0x3B, 0x58}, {0, 0x3B, 0, 0x58}},
        {"alt", {0x38, 0x1E, 0xB8, 0x1E}, {0, 0x1E, 'a'}},
        {"releases type nothing", {0x9E, 0xC8, 0xE0, 0xCB}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(c.bytes), c.characters) << c.what;
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { machine_reset(); }
    void TearDown() override { machine_reset(); }
};

// Keys typed while vector 9 is the BIOS's reach getch; keys typed while the program's handler
// listens do not.
TEST_F(ConsoleTest, KeysAtTheBiosEntryReachGetch) {
    EXPECT_EQ(_conio_kbhit(), 0);
    for (uint8_t byte : {0x04, 0x84, 0xE0, 0x4D, 0xE0, 0xCD}) kbc_send_scan(byte);
    ASSERT_NE(_conio_kbhit(), 0);
    EXPECT_EQ(getch(), '3');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x4D);
    EXPECT_EQ(_conio_kbhit(), 0);

    // A full type-ahead buffer loses further keys.
    for (int i = 0; i < CONSOLE_TYPE_AHEAD + 8; i++) {
        kbc_send_scan(0x1E);
        kbc_send_scan(0x9E);
    }
    int count = 0;
    while (_conio_kbhit()) {
        EXPECT_EQ(getch(), 'a');
        count++;
    }
    EXPECT_EQ(count, CONSOLE_TYPE_AHEAD);
}

TEST_F(ConsoleTest, TheProgramsHandlerTakesTheKeysInstead) {
    static int seen = 0;
    seen = 0;
    _go32_dpmi_seginfo old{}, wrapper{};
    _go32_dpmi_get_protected_mode_interrupt_vector(9, &old);
    wrapper.pm_offset = reinterpret_cast<uintptr_t>(+[] {
        seen++;
        outportb(0x20, 0x20);
    });
    ASSERT_EQ(_go32_dpmi_allocate_iret_wrapper(&wrapper), 0);
    _go32_dpmi_set_protected_mode_interrupt_vector(9, &wrapper);
    kbc_send_scan(0x04);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(_conio_kbhit(), 0);
    _go32_dpmi_set_protected_mode_interrupt_vector(9, &old);
    kbc_send_scan(0x04);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(getch(), '3');
}

// With the window attached, a wait outlives the end of standard input and a typed key
// answers it; the window's close ends the program with status 0.
TEST_F(ConsoleTest, AnotherKeyboardAnswersAWaitAndItsCloseEndsTheRun) {
    EXPECT_EXIT(
        {
            int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            console_keyboard_attached();
            std::thread later([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                kbc_send_scan(0x06);
            });
            int key = getch();
            later.join();
            if (key != '5') std::exit(3);
            std::thread closing([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                console_keyboard_closed();
            });
            closing.detach();
            getch();
            std::exit(4);
        },
        ::testing::ExitedWithCode(0), "");
}

// What text memory shows: page 0's rows, trailing blanks dropped, empty rows at the end too.
std::vector<std::string> screen_rows() {
    TextScreen s;
    std::vector<std::string> rows;
    if (!video_text_screen(s)) return rows;
    for (int row = 0; row < VIDEO_TEXT_ROWS; row++) {
        std::string text;
        for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++) text += char(s.cells[(row * 80 + column) * 2]);
        rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// Standard output to a file (blocks) and standard error: the file receives exactly what it
// did and when it did; the screen receives everything, buffered text included when the
// console waits, once.
TEST_F(ConsoleTest, OutputReachesTheScreenAndTheStreamsUnchanged) {
    ScratchDir dir("console_output");
    std::string out_path = dir.file("out.txt"), err_path = dir.file("err.txt");
    EXPECT_EXIT(
        {
            dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            console_output_to_screen();
            std::printf("Select mode:\n1. Standard VGA\n");
            std::puts("no newline yet:");
            std::printf("tail");
            if (!screen_rows().empty() || !read_file(out_path).empty()) std::exit(2);   // all buffered
            console_output_show_pending();
            if (screen_rows() != std::vector<std::string>{"Select mode:", "1. Standard VGA", "no newline yet:", "tail"}) {
                std::exit(3);
            }
            if (!read_file(out_path).empty()) std::exit(4);   // shown, not written
            std::fflush(stdout);
            std::fputs("err\tline\n", stderr);
            std::printf(" more\n");
            std::fflush(stdout);
            std::vector<std::string> rows = screen_rows();
            if (rows.size() != 5 || rows[3] != "tailerr line" || rows[4] != " more") std::exit(5);
            if (read_file(out_path) != "Select mode:\n1. Standard VGA\nno newline yet:\ntail more\n") std::exit(6);
            if (read_file(err_path) != "err\tline\n") std::exit(7);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// At the end of the run the screen receives what is still buffered before the front end is
// told, and the final flush writes it out once, after that.
class EndWatcher : public Surroundings {
public:
    std::string out_path;
    void program_ending(int) override {
        std::vector<std::string> rows = screen_rows();
        bool on_screen = !rows.empty() && rows.back() == "Rendering speed: 1 triangles/sec";
        bool not_yet_written = read_file(out_path).find("Rendering") == std::string::npos;
        if (!on_screen || !not_yet_written) _exit(8);
    }
};

int print_report(int, char**) {
    std::printf("Distance: 1\nRendering speed: 1 triangles/sec");
    return 0;
}

TEST_F(ConsoleTest, TheEndShowsTheBufferedReport) {
    ScratchDir dir("console_end");
    static EndWatcher watcher;
    watcher.out_path = dir.file("out.txt");
    EXPECT_EXIT(
        {
            dup2(open(watcher.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            console_output_to_screen();
            machine_attach(&watcher);
            std::exit(machine_run(print_report, 0, nullptr));
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(watcher.out_path), "Distance: 1\nRendering speed: 1 triangles/sec");
}

}  // namespace
