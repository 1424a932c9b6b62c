// The environment map file `env.map`: its palette and 256 x 256 map, read once at start-up.
//
// do_decompress writes `palette` (read by start-up, which loads it into the DAC) and `map`
// (read by the triangle filler for every pixel). `inbuff` and `outbuff` are the reader's own
// block buffers. envmap_read and envmap_unpack are the reader's two halves, shared with
// glintorb-mkenv's --decode so that both read a file the same way.
//
// The file is a sequence of blocks, each a 4-byte little-endian signed length and its data:
// 0 ends the file, -n is a stored block of n bytes, +n an RDC block of n bytes (rdc.h).
// The blocks' decoded bytes, appended, are the contents laid out as below. These sizes are
// shared by the reader, glintorb-mkenv and the codec: change them together.
#pragma once

#include <cstddef>
#include <cstdio>

#include "envmapfile/rdc.h"

constexpr int ENVMAP_HEADER_SIZE = 32;                      // skipped by the reader
constexpr int ENVMAP_PALETTE_OFFSET = ENVMAP_HEADER_SIZE;   // 768 bytes, 8-bit R, G, B
constexpr int ENVMAP_PALETTE_SIZE = 768;
constexpr int ENVMAP_MAP_OFFSET = ENVMAP_PALETTE_OFFSET + ENVMAP_PALETTE_SIZE;   // 800
constexpr int ENVMAP_MAP_SIZE = 65536;                      // 256 rows of 256 indices
constexpr int ENVMAP_CONTENTS_MIN = ENVMAP_MAP_OFFSET + ENVMAP_MAP_SIZE;          // 66336
constexpr int ENVMAP_CONTENTS_MAX = 70000;                  // the staging buffer's size

extern unsigned char palette[768];   // 256 x (red, green, blue), 6-bit DAC values
extern unsigned char map[65536];     // 256 rows of 256 palette indices, texel (u, v) at 256 v + u

extern unsigned char inbuff[ENVMAP_BLOCK_MAX];    // one compressed block as read
extern unsigned char outbuff[ENVMAP_BLOCK_MAX];   // one block decoded, or one stored block

// Reads env.map from the current directory into palette and map, or ends the program.
// Called once by start-up, before the command line is examined.
void do_decompress();

// Prints the formatted message on the error stream and ends the program with status 1.
[[noreturn]] void err_exit(const char* format, ...);

// Reads the blocks of an env.map file from `file` up to its zero length (nothing after it is
// read) and appends their decoded bytes to `contents`, which has room for ENVMAP_CONTENTS_MAX.
// Returns the number of decoded bytes (at least ENVMAP_CONTENTS_MIN), or -1 with the message
// (ending in a newline) in `error`: a cut-off length field or block, a read error, a block
// over ENVMAP_BLOCK_MAX bytes before or after decoding, a malformed compressed block, or
// contents over ENVMAP_CONTENTS_MAX or under ENVMAP_CONTENTS_MIN bytes. `name` names the file
// in the messages that need it. On -1, `contents` may hold part of the file: do not use it.
int envmap_read(std::FILE* file, const char* name, unsigned char* contents, char* error,
                size_t error_size);

// Takes the palette (turned into 6-bit DAC values) and the map out of decoded contents.
void envmap_unpack(const unsigned char* contents, unsigned char* palette_out,
                   unsigned char* map_out);
