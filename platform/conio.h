// Console input as the program reads it: one key without echo, and a test for a waiting key.
//
// Keys come from two places, as on the PC: the BIOS's type-ahead buffer, which the BIOS
// keyboard handler fills from the keyboard's scan codes while no program handler listens
// (bios_keys.h), and the process's standard input. On a terminal standard input is switched
// to raw input without echo while the program runs (the terminal keeps its signal keys, so
// Ctrl+C still ends the run) and put back on every way out. Otherwise it is read byte by byte.
#pragma once

#include <cstdint>

// Returns the next key: the oldest in the type-ahead buffer, else the next byte of standard
// input, waiting for either. When standard input has ended and no other keyboard can answer,
// no key can ever come: the program ends with a message on standard error and exit status 1
// (the machine is put back first). When the other keyboard has gone, the program ends with
// status 0. Before it waits, the console's screen is brought up to date (console_output.h).
int getch();

// Whether getch() waits now for a key that has not been typed: a monitor names what is awaited
// and lets a click answer. Any thread.
bool console_key_awaited();

// Returns non-zero when a key is waiting to be read by getch(), without waiting.
int _conio_kbhit();

// Puts the terminal back as it was found. Called on every way out; safe to call repeatedly.
void console_restore();

// ---- The keyboard's side: any thread ----

// Bytes the type-ahead buffer holds; a key that finds it full is lost, as on the PC.
constexpr int CONSOLE_TYPE_AHEAD = 32;

// A key typed into the type-ahead buffer: its character, or for a key without one (arrows,
// function keys) the byte 0 followed by its scan code, as getch delivers them.
void console_type_ahead(uint8_t character, uint8_t scan);

// A keyboard other than standard input can answer (the window's): from now on the end of
// standard input does not end a wait.
void console_keyboard_attached();

// Empties the type-ahead buffer and forgets the other keyboard (machine_reset, for tests).
void console_reset();

// That keyboard has gone (the window was closed): a wait for a key, now or later, ends the
// program with exit status 0. Keys already in the type-ahead buffer are dropped.
void console_keyboard_closed();
