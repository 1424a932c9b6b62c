// Console input as the program reads it: one key without echo, and a test for a waiting key.
//
// The console is the process's standard input. On a terminal it is switched to raw input
// without echo while the program runs (the terminal keeps its signal keys, so Ctrl+C still
// ends the run) and put back on every way out. Otherwise keys are read byte by byte.
#pragma once

// Returns the next key. If console input has ended, no key can ever come: the program ends
// with a message on standard error and exit status 1 (the machine is put back first).
int getch();

// Returns non-zero when a key is waiting to be read by getch(), without waiting.
int _conio_kbhit();

// Puts the terminal back as it was found. Called on every way out; safe to call repeatedly.
void console_restore();
