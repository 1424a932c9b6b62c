// The console of the machine in a web page: keys typed in the page wait in a queue that
// getch() (conio.h) takes them from. The page cannot block on its own thread, so the program,
// which runs on a thread of its own, does the waiting.
#pragma once

#include <cstddef>

// Keys the queue holds; a key typed while it is full is lost, as on a PC whose keyboard
// buffer is full.
constexpr size_t CONSOLE_QUEUE_SIZE = 64;

// A key typed at the console (an 8-bit character code, or the 0 / 0xE0 prefix and the scan
// code of a key that has no character). Any thread; never waits for the program.
void console_type(int key);
