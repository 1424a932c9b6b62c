// The vector span writer: the fast span loop's pixels, eight at a time, on processors that
// have the instructions for it. Which file provides it is the build's choice for the target
// (render/vector_span/): one with AVX2 gathers for x86-64, chosen at run time, and one
// without any for every other target. Writes no global; reads `map`.
#pragma once

#include <cstdint>

// Whether this processor runs span_vector; asked once, at start-up.
bool span_vector_ready();

// Writes pixel[0..n) with the texels at 16.16 map positions u + i * du, v + i * dv (32-bit
// sums, wrapping as the span loop's own do), whose integer parts all lie in 0..255. The same
// bytes as the span loop; only called where span_vector_ready() said yes.
void span_vector(unsigned char* pixel, int64_t n, uint32_t u, uint32_t v, uint32_t du, uint32_t dv);
