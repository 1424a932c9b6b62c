// The console: keys from the BIOS type-ahead buffer and from standard input, raw and without
// echo on a terminal.
#include "platform/conio.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/console_output.h"
#include "platform/type_ahead_internal.h"

namespace {
std::mutex console_lock;
bool console_checked = false;     // the terminal mode has been looked at
bool console_raw = false;         // we switched the terminal and must put it back
termios console_saved{};
std::atomic<bool> console_restoring{false};
int console_pending = -1;         // a byte of standard input read ahead by _conio_kbhit
bool console_ended = false;       // standard input is at its end
bool console_other_keyboard = false;   // the window can answer a wait
bool console_keyboard_gone = false;    // ...and has been closed
std::deque<uint8_t> console_typed;     // the BIOS type-ahead buffer
int console_wake[2] = {-1, -1};        // a byte here wakes a wait when a key is typed
std::atomic<bool> console_awaiting{false};   // getch waits with nothing typed

// Marks getch's wait for the length of a scope.
struct AwaitingKey {
    AwaitingKey() { console_awaiting = true; }
    ~AwaitingKey() { console_awaiting = false; }
};

// Switches a terminal on standard input to raw input without echo, once. Signal keys keep
// working (ISIG stays on), so Ctrl+C ends the program as usual. Lock held.
void console_prepare() {
    if (console_checked) return;
    console_checked = true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &console_saved) != 0) return;
    termios raw = console_saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) console_raw = true;
}

// The pipe a typed key writes to; made once, when another keyboard attaches. Lock held.
void console_make_wake() {
    if (console_wake[0] >= 0) return;
    if (pipe2(console_wake, O_CLOEXEC | O_NONBLOCK) != 0) console_wake[0] = console_wake[1] = -1;
}

void console_wake_up() {
    if (console_wake[1] < 0) return;
    char byte = 1;
    ssize_t ignored = write(console_wake[1], &byte, 1);   // a full pipe wakes as well
    (void)ignored;
}

void console_drain_wake() {
    char bytes[64];
    while (console_wake[0] >= 0 && read(console_wake[0], bytes, sizeof bytes) > 0) {
    }
}

// Reads one byte; -1 at the end of input.
int console_read_byte() {
    unsigned char c;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

// Waits until standard input has a byte (or its end) or a key is typed. Lock held on entry
// and on return; released while waiting.
void console_wait(std::unique_lock<std::mutex>& guard) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {console_wake[0], POLLIN, 0}};
    nfds_t count = console_wake[0] >= 0 ? 2 : 1;
    if (console_ended) fds[0].fd = -1;   // poll skips it
    guard.unlock();
    int ready = poll(fds, count, -1);
    guard.lock();
    if (count == 2 && (fds[1].revents & POLLIN)) console_drain_wake();
    if (ready > 0 && fds[0].fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) &&
        console_pending < 0) {
        console_pending = console_read_byte();
        if (console_pending < 0) console_ended = true;
    }
}
}  // namespace

int getch() {
    console_output_show_pending();
    int key = -1;
    bool gone = false;
    {
        std::unique_lock<std::mutex> guard(console_lock);
        console_prepare();
        for (;;) {
            if (console_keyboard_gone) {
                gone = true;
                break;
            }
            if (!console_typed.empty()) {
                key = console_typed.front();
                console_typed.pop_front();
                break;
            }
            if (console_pending >= 0) {
                key = console_pending;
                console_pending = -1;
                break;
            }
            AwaitingKey awaiting;
            if (!console_other_keyboard) {
                // Standard input alone: read it straight, as it always was.
                key = console_ended ? -1 : console_read_byte();
                if (key < 0) console_ended = true;
                break;
            }
            console_wait(guard);
        }
    }
    if (gone) std::exit(0);
    if (key < 0) {
        std::fflush(stdout);
        std::fputs("glintorb: console input ended while waiting for a key\n", stderr);
        std::exit(1);
    }
    return key;
}

bool console_key_awaited() { return console_awaiting; }

int _conio_kbhit() {
    console_output_show_pending();
    std::lock_guard<std::mutex> guard(console_lock);
    console_prepare();
    if (console_keyboard_gone) return 0;
    if (!console_typed.empty() || console_pending >= 0) return 1;
    if (console_ended) return 0;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLIN | POLLHUP))) return 0;
    console_pending = console_read_byte();
    if (console_pending < 0) console_ended = true;
    return console_pending >= 0;
}

// May run from a signal handler: touches only the saved terminal state.
void console_restore() {
    if (console_restoring.exchange(true)) return;
    if (console_raw) tcsetattr(STDIN_FILENO, TCSANOW, &console_saved);
    console_raw = false;
    console_restoring = false;
}

void console_type_ahead(uint8_t character, uint8_t scan) {
    std::lock_guard<std::mutex> guard(console_lock);
    if (console_keyboard_gone || !type_ahead_store(console_typed, character, scan)) return;
    console_wake_up();
}

void console_keyboard_attached() {
    std::lock_guard<std::mutex> guard(console_lock);
    console_make_wake();
    console_other_keyboard = true;
}

void console_keyboard_closed() {
    std::lock_guard<std::mutex> guard(console_lock);
    console_keyboard_gone = true;
    console_typed.clear();
    console_wake_up();
}

void console_reset() {
    std::lock_guard<std::mutex> guard(console_lock);
    console_typed.clear();
    console_other_keyboard = false;
    console_keyboard_gone = false;
}
