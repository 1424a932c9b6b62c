// Standard output and error replaced by stdio streams of our own (glibc's fopencookie) whose
// writes go to the original file descriptors and to the adapter's teletype.
#include "platform/console_output.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/video.h"

namespace {

// Nothing here has a destructor: stdio flushes the streams at the very end of exit, after
// the program's static objects are gone, and the buffer must still be there then.
struct ScreenStream {
    int fd = -1;                  // where the text goes as before
    char* buffer = nullptr;       // the stream's buffer, never freed (null: unbuffered)
    size_t buffer_size = 0;
    size_t shown_ahead = 0;       // leading buffered bytes already on the screen
    FILE* stream = nullptr;
};

ScreenStream console_stdout_stream;
ScreenStream console_stderr_stream;
FILE* console_original_stderr = stderr;
std::atomic<bool> console_screen_on{false};

// A DOS text-mode stream: each line feed reaches the teletype as carriage return + line feed.
void to_screen(const char* data, size_t size) {
    if (!console_screen_on || size == 0) return;
    size_t start = 0;
    for (size_t i = 0; i < size; i++) {
        if (data[i] != '\n') continue;
        video_teletype(data + start, i - start);
        video_teletype("\r\n", 2);
        start = i + 1;
    }
    video_teletype(data + start, size - start);
}

// The stream's write: every byte to the original descriptor, as stdio would have written it,
// then to the screen, less what the screen showed ahead of time. Stdio calls it with the
// stream locked, flushing its buffer from the start, so the bytes shown ahead lead the data.
// It always reports the whole write done: a standard output that cannot be written (closed by
// the launcher) must not make stdio keep the text and hand it to the screen twice.
ssize_t screen_stream_write(void* cookie, const char* data, size_t size) {
    ScreenStream& s = *static_cast<ScreenStream*>(cookie);
    for (size_t done = 0; done < size;) {
        ssize_t n = write(s.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    size_t skip = std::min(s.shown_ahead, size);
    s.shown_ahead -= skip;
    to_screen(data + skip, size - skip);
    return ssize_t(size);
}

// Opens the replacement for descriptor `fd`, buffered as glibc buffers it: unbuffered for
// standard error; for standard output line by line on a terminal, else in blocks of the
// descriptor's preferred size.
FILE* open_screen_stream(ScreenStream& s, int fd, bool unbuffered) {
    s.fd = fd;
    cookie_io_functions_t functions{};
    functions.write = screen_stream_write;
    s.stream = fopencookie(&s, "w", functions);
    if (s.stream == nullptr) return nullptr;
    if (unbuffered) {
        setvbuf(s.stream, nullptr, _IONBF, 0);
        return s.stream;
    }
    struct stat st {};
    size_t size = fstat(fd, &st) == 0 && st.st_blksize > 0 ? size_t(st.st_blksize) : BUFSIZ;
    s.buffer = new char[size];
    s.buffer_size = size;
    setvbuf(s.stream, s.buffer, isatty(fd) ? _IOLBF : _IOFBF, size);
    return s.stream;
}

}  // namespace

void console_output_to_screen() {
    if (console_stdout_stream.stream) return;
    std::fflush(stdout);
    std::fflush(stderr);
    FILE* out = open_screen_stream(console_stdout_stream, STDOUT_FILENO, false);
    FILE* err = open_screen_stream(console_stderr_stream, STDERR_FILENO, true);
    if (out == nullptr || err == nullptr) return;   // no copy on the screen; output as before
    console_original_stderr = stderr;
    console_screen_on = true;
    stdout = out;
    stderr = err;
}

void console_output_show_pending() {
    ScreenStream& s = console_stdout_stream;
    if (!console_screen_on || s.stream == nullptr || s.buffer == nullptr) return;
    flockfile(s.stream);
    size_t pending = __fpending(s.stream);
    if (pending > s.shown_ahead && pending <= s.buffer_size) {
        to_screen(s.buffer + s.shown_ahead, pending - s.shown_ahead);
        s.shown_ahead = pending;
    }
    funlockfile(s.stream);
}

void console_output_end() {
    console_output_show_pending();
    console_screen_on = false;
}

FILE* console_host_stderr() { return console_original_stderr; }
