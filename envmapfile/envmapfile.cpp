// env.map reader (placeholder).
#include "envmapfile/envmapfile.h"
#include "envmapfile/rdc.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
unsigned char palette[768]; unsigned char map[65536];
void do_decompress() {}
void err_exit(const char* format, ...) { va_list a; va_start(a, format); std::vfprintf(stderr, format, a); va_end(a); std::exit(1); }
int rdc_compress(const unsigned char*, uint16_t n, unsigned char*, const unsigned char**, uint16_t) { return -int(n); }
int rdc_decompress(const unsigned char*, uint16_t, unsigned char*, int) { return 0; }
