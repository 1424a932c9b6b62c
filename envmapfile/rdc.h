// The RDC block codec: run-length coding plus copies from a 4098-byte sliding window found
// through a 12-bit hash of three bytes. One block of at most 65535 bytes at a time.
//
// The env.map reader calls rdc_decompress for every compressed block; glintorb-mkenv calls
// rdc_compress with hash_tbl to write them. Nothing here keeps state between calls except
// the table, which the caller clears before each block.
//
// The sizes that the env.map reader, the map maker and the codec share.
#pragma once

#include <cstdint>

constexpr int RDC_HASH_LEN = 4096;        // entries of the hash table (a hash is 12 bits)
constexpr int ENVMAP_BLOCK_MAX = 16384;   // bytes per env.map block, before and after decoding

// The compressor's table of input positions: null (empty) or a position in the block being
// compressed. Written by rdc_compress; cleared by its caller (glintorb-mkenv) before each block.
extern const unsigned char* hash_tbl[RDC_HASH_LEN];

// Compresses `inbuff_len` bytes into `outbuff` (room for inbuff_len bytes is enough). Returns
// the compressed length, or -inbuff_len when the block does not compress (outbuff then holds
// the input unchanged). Every hash_tbl entry must be null or point into this block's input.
int rdc_compress(const unsigned char* inbuff, uint16_t inbuff_len, unsigned char* outbuff,
                 const unsigned char** hash_tbl, uint16_t hash_len);

// Decodes one compressed block into `outbuff` (room for `outbuff_size` bytes). Returns the
// number of bytes written, or -1 when the block is not well-formed (an item cut off, a copy
// reaching before the output's start, or output beyond outbuff_size). It reads only the block
// and writes only the first outbuff_size bytes of outbuff, whatever the block holds. A copy
// whose count exceeds its offset (never produced by rdc_compress) is done byte by byte, so it
// repeats the last `offset` bytes written.
int rdc_decompress(const unsigned char* inbuff, uint16_t inbuff_len, unsigned char* outbuff,
                   int outbuff_size = ENVMAP_BLOCK_MAX);
