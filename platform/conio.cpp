// The console: keys from standard input, raw and without echo on a terminal.
#include "platform/conio.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex console_lock;
bool console_checked = false;     // the terminal mode has been looked at
bool console_raw = false;         // we switched the terminal and must put it back
termios console_saved{};
std::atomic<bool> console_restoring{false};
int console_pending = -1;         // a byte read ahead by _conio_kbhit
bool console_ended = false;       // standard input is at its end

// Switches a terminal on standard input to raw input without echo, once. Signal keys keep
// working (ISIG stays on), so Ctrl+C ends the program as usual.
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
}  // namespace

int getch() {
    int key;
    {
        std::lock_guard<std::mutex> guard(console_lock);
        console_prepare();
        if (console_pending >= 0) {
            key = console_pending;
            console_pending = -1;
            return key;
        }
        key = console_ended ? -1 : console_read_byte();
        if (key < 0) console_ended = true;
    }
    if (key < 0) {
        std::fflush(stdout);
        std::fputs("glintorb: console input ended while waiting for a key\n", stderr);
        std::exit(1);
    }
    return key;
}

int _conio_kbhit() {
    std::lock_guard<std::mutex> guard(console_lock);
    console_prepare();
    if (console_pending >= 0) return 1;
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
