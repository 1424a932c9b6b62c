// Shared by the fuzz targets and by the hostile-input tests that replay their findings: a
// reader that turns fuzz bytes into values, the failure report, and process set-up.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A broken property ends the run with a message, so that libFuzzer records the input and a
// replaying test fails.
#define FUZZ_CHECK(condition, ...)                                                    \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n  ", #condition,     \
                         __FILE__, __LINE__);                                         \
            std::fprintf(stderr, __VA_ARGS__);                                        \
            std::fputc('\n', stderr);                                                 \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

// Takes values from the front of the fuzz input; past its end every value is 0.
class FuzzReader {
public:
    FuzzReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    int32_t i32() { return int32_t(u32()); }
    // A signed value that is mostly small: a flag byte chooses 8, 16 or 32 bits, so that both
    // ordinary screen positions and the ends of the int32 range come up often.
    int32_t mixed() {
        uint8_t kind = byte();
        switch (kind & 3) {
            case 0: return int8_t(byte());
            case 1: return int16_t(u16());
            case 2: return int32_t(u16()) - 32768 + ((kind >> 2) & 1) * 65536;
            default: return i32();
        }
    }
    // value in lo..hi, from the next bytes (hi - lo < 2^32).
    int32_t in_range(int32_t lo, int32_t hi) {
        uint64_t span = uint64_t(int64_t(hi) - lo) + 1;
        return int32_t(int64_t(lo) + int64_t(u32() % span));
    }
    size_t left() const { return pos_ < size_ ? size_ - pos_ : 0; }
    const uint8_t* rest() const { return data_ + (pos_ < size_ ? pos_ : size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The program prints progress lines on standard output; the targets send them to /dev/null so
// that a run shows only libFuzzer's report (on the error stream).
inline void fuzz_silence_stdout() {
    std::fflush(stdout);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, 1);
        close(null_fd);
    }
}

// Console keys the program waits for (the preparation's "non-colorable" pause) come from a
// pipe that this process keeps open: fuzz_console_keys puts keys into it, and shutdown's
// draining of waiting keys empties it without ever seeing the end of input.
inline int& fuzz_console_writer() {
    static int writer = -1;
    return writer;
}

inline void fuzz_console_keys(int count) {
    int& writer = fuzz_console_writer();
    if (writer < 0) {
        int ends[2];
        if (pipe(ends) != 0) return;
        dup2(ends[0], 0);
        close(ends[0]);
        writer = ends[1];
    }
    const char keys[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (count > 8) count = 8;
    if (write(writer, keys, size_t(count)) < 0) return;
}

// A stream over the bytes, for the readers that take a FILE. glibc refuses a zero-length
// memory stream, so an empty input gets an empty temporary file instead.
inline std::FILE* fuzz_open_bytes(const uint8_t* data, size_t size) {
    if (size == 0) return std::tmpfile();
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}
