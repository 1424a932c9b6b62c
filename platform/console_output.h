// Console output on the PC's screen: the program prints with the standard library to standard
// output and standard error, as the DOS program did; on the PC that text appeared on the text
// screen. Once console_output_to_screen() has run, both streams still write exactly what they
// did to the process's standard output and error, at the same moments (the same buffering:
// line by line on a terminal, in blocks otherwise; standard error unbuffered), and every byte
// they write also goes to the adapter's text screen through the BIOS teletype, as a DOS
// text-mode stream writes it (a line feed as carriage return and line feed).
//
// Text still waiting in standard output's buffer reaches the screen early, without being
// written out, whenever the console waits for a key and when the program ends, so the screen
// shows everything printed before the wait, as the DOS console did.
#pragma once

#include <cstdio>

// Program thread, before the program prints anything. Replaces `stdout` and `stderr` with
// streams that write to both; safe to call once.
void console_output_to_screen();

// Program thread (getch, _conio_kbhit): puts text still in standard output's buffer on the
// screen. Does nothing unless console_output_to_screen() has run.
void console_output_show_pending();

// On the way out (the machine's exit handler, before the front end lets go): puts what is left
// in the buffer on the screen and stops copying to it, so the final flush of the streams
// touches nothing of the adapter.
void console_output_end();

// The process's own standard error, for a front end's messages about itself (screenshots
// saved, the window failing), which are not the PC's console text.
FILE* console_host_stderr();
