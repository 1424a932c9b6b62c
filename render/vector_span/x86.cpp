// The vector span writer for x86-64: eight pixels per step with AVX2 gathers, on processors
// that have AVX2 (asked at run time; the rest of the program is built for the plain x86-64).
#include <immintrin.h>

#include <cstring>

#include "envmapfile/envmapfile.h"
#include "render/vector_span.h"

// Asked from a static initialiser, before the run-time library has looked at the processor.
bool span_vector_ready() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Each step works out the eight pixels' map offsets exactly as the span loop does, 256 v + u
// of the integer parts, and gathers the aligned 4-byte words holding them: a gather of 4 bytes
// at the offset itself would read up to 3 bytes past the map's last texel. Each texel is then
// shifted out of its word and the eight low bytes stored. The positions step by 32-bit
// additions in both, and u + i * du is the same 32-bit value as i steps of du from u.
[[gnu::target("avx2")]] void span_vector(unsigned char* pixel, int64_t n, uint32_t u, uint32_t v,
                                          uint32_t du, uint32_t dv) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i pu = _mm256_add_epi32(_mm256_set1_epi32(int32_t(u)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(du))));
    __m256i pv = _mm256_add_epi32(_mm256_set1_epi32(int32_t(v)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dv))));
    const __m256i step_u = _mm256_set1_epi32(int32_t(du * 8u));
    const __m256i step_v = _mm256_set1_epi32(int32_t(dv * 8u));
    const __m256i row_bits = _mm256_set1_epi32(0xFF00);
    const __m256i word_bits = _mm256_set1_epi32(~3);
    const __m256i byte_bits = _mm256_set1_epi32(3);
    // Byte 0 of each 32-bit lane to the low four bytes of its 128-bit half.
    const __m256i low_bytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                               0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const int* words = reinterpret_cast<const int*>(map);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i offset = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(pv, 8), row_bits), _mm256_srli_epi32(pu, 16));
        const __m256i word = _mm256_i32gather_epi32(words, _mm256_and_si256(offset, word_bits), 1);
        const __m256i texel = _mm256_srlv_epi32(word, _mm256_slli_epi32(_mm256_and_si256(offset, byte_bits), 3));
        const __m256i packed = _mm256_shuffle_epi8(texel, low_bytes);
        const uint32_t first = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(packed)));
        const uint32_t second = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
        std::memcpy(pixel + i, &first, 4);
        std::memcpy(pixel + i + 4, &second, 4);
        pu = _mm256_add_epi32(pu, step_u);
        pv = _mm256_add_epi32(pv, step_v);
    }
    uint32_t hu = u + uint32_t(i) * du, hv = v + uint32_t(i) * dv;
    for (; i < n; i++) {
        pixel[i] = map[((hv >> 8) & 0xFF00) | (hu >> 16)];
        hu += du;
        hv += dv;
    }
}
