// The console in a web page: keys come from the page through console_type, output goes to
// standard output, which the page shows.
#include "platform/conio.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/web_console.h"

namespace {
std::mutex console_lock;
std::condition_variable console_typed;
std::deque<int> console_keys;   // keys typed and not yet read, oldest first
}  // namespace

void console_type(int key) {
    {
        std::lock_guard<std::mutex> guard(console_lock);
        if (console_keys.size() >= CONSOLE_QUEUE_SIZE) return;
        console_keys.push_back(key & 0xFF);
    }
    console_typed.notify_one();
}

// The page never ends its input: the program waits until a key is typed.
int getch() {
    std::unique_lock<std::mutex> guard(console_lock);
    console_typed.wait(guard, [] { return !console_keys.empty(); });
    int key = console_keys.front();
    console_keys.pop_front();
    return key;
}

int _conio_kbhit() {
    std::lock_guard<std::mutex> guard(console_lock);
    return console_keys.empty() ? 0 : 1;
}

// The page's console has no mode to put back.
void console_restore() {}
