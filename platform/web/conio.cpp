// The console in a web page: keys come only from the BIOS type-ahead buffer, which the page's
// key events fill through the keyboard controller as a PC's keyboard does; output goes to
// standard output and error (which the page shows) and to the text screen. The program's
// thread waits for a key; the page never does.
#include "platform/conio.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/console_output.h"
#include "platform/type_ahead_internal.h"

namespace {
std::mutex console_lock;
std::condition_variable console_key_typed;
std::deque<uint8_t> console_typed;     // the BIOS type-ahead buffer
bool console_keyboard_gone = false;    // the page has let the keyboard go
std::atomic<bool> console_awaiting{false};   // getch waits with nothing typed
}  // namespace

// The page's keyboard never ends: the program waits until a key is typed.
int getch() {
    console_output_show_pending();
    int key;
    {
        std::unique_lock<std::mutex> guard(console_lock);
        console_awaiting = console_typed.empty();
        console_key_typed.wait(guard, [] { return console_keyboard_gone || !console_typed.empty(); });
        console_awaiting = false;
        if (console_keyboard_gone) {
            guard.unlock();
            std::exit(0);
        }
        key = console_typed.front();
        console_typed.pop_front();
    }
    return key;
}

bool console_key_awaited() { return console_awaiting; }

int _conio_kbhit() {
    console_output_show_pending();
    std::lock_guard<std::mutex> guard(console_lock);
    return !console_keyboard_gone && !console_typed.empty() ? 1 : 0;
}

// The page's console has no terminal mode to put back.
void console_restore() {}

void console_type_ahead(uint8_t character, uint8_t scan) {
    {
        std::lock_guard<std::mutex> guard(console_lock);
        if (console_keyboard_gone || !type_ahead_store(console_typed, character, scan)) return;
    }
    console_key_typed.notify_one();
}

// The page is the only keyboard, and always there.
void console_keyboard_attached() {}

void console_keyboard_closed() {
    {
        std::lock_guard<std::mutex> guard(console_lock);
        console_keyboard_gone = true;
        console_typed.clear();
    }
    console_key_typed.notify_all();
}

void console_reset() {
    std::lock_guard<std::mutex> guard(console_lock);
    console_typed.clear();
    console_keyboard_gone = false;
}
