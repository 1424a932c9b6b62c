// The environment map file `env.map`: its palette and 256 x 256 map, read once at start-up.
//
// do_decompress writes `palette` (read by start-up, which loads it into the DAC) and `map`
// (read by the triangle filler for every pixel).
#pragma once

#include <cstdint>

extern unsigned char palette[768];   // 256 x (red, green, blue), 6-bit DAC values
extern unsigned char map[65536];     // 256 rows of 256 palette indices, texel (u, v) at 256 v + u

// Reads env.map from the current directory into palette and map, or ends the program.
void do_decompress();

// Prints the formatted message on the error stream and ends the program with status 1.
[[noreturn]] void err_exit(const char* format, ...);
