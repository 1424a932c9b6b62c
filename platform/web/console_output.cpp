// Console output on the text screen in a web page. The browser's C library keeps `stdout` and
// `stderr` fixed, so the streams stay as they are and the copy is taken one level down: the
// runtime's terminal device, which writes standard output and error to the page on the page's
// thread, hands each byte to console_output_byte as well. The program thread waits while that
// happens, so the bytes reach the screen in the order they were written.
#include "platform/console_output.h"

#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>

#include <atomic>

#include "platform/video.h"

namespace {
std::atomic<bool> console_screen_on{false};
}  // namespace

// Page thread: one byte written to standard output or error. A line feed reaches the teletype
// as carriage return and line feed, as a DOS text-mode stream writes it.
extern "C" EMSCRIPTEN_KEEPALIVE void console_output_byte(int byte) {
    if (!console_screen_on) return;
    if (byte == '\n') {
        video_teletype("\r\n", 2);
    } else {
        char c = char(byte);
        video_teletype(&c, 1);
    }
}

void console_output_to_screen() {
    if (console_screen_on.exchange(true)) return;
    std::fflush(stdout);
    std::fflush(stderr);
    // Descriptors 1 and 2 are the runtime's terminals; each gets a byte hook on its writer.
    MAIN_THREAD_EM_ASM({
        for (var fd = 1; fd <= 2; fd++) {
            var stream = FS.getStream(fd);
            if (!stream || !stream.tty || stream.tty.ops.glintorbScreen) continue;
            (function(ops) {
                var put = ops.put_char;
                ops.put_char = function(tty, value) {
                    put(tty, value);
                    if (value !== null && value !== undefined) Module._console_output_byte(value);
                };
                ops.glintorbScreen = true;
            })(stream.tty.ops);
        }
    });
}

// Standard output is line-buffered towards the page: what waits in its buffer is written out
// now, which puts it on the screen (the page's console text shows it when its line ends).
void console_output_show_pending() {
    if (console_screen_on) std::fflush(stdout);
}

void console_output_end() {
    console_output_show_pending();
    console_screen_on = false;
}

FILE* console_host_stderr() { return stderr; }
