// The keyboard controller (port 0x60 data, 0x61 port B) and the interrupt controller's IRQ 1
// with its end of interrupt (port 0x20). Interrupt masking, the vectors and the wrappers are
// interrupts.h.
//
// A scan byte raises IRQ 1. The installed vector 9 handler then runs asynchronously to the
// program, as an interrupt would: never while the program has interrupts disabled, never
// re-entered, and never while the interrupt controller still has IRQ 1 in service (until
// the previous handler wrote its end of interrupt). Bytes that cannot be delivered at once
// wait in order in the keyboard's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes the keyboard buffers while IRQ 1 cannot be delivered; a byte beyond them is lost,
// as on a keyboard whose buffer overruns.
constexpr size_t KBC_BUFFER_SIZE = 256;

// The keyboard sends one scan byte. Any thread. When IRQ 1 can be delivered now, the byte is
// latched at port 0x60 and the vector 9 handler runs on the calling thread before this
// returns; otherwise the byte waits and is delivered, in order, by whichever thread lifts
// the hold-off (enable(), the end of interrupt, or the handler finishing on another thread).
// A vector 9 that is neither the BIOS entry nor a live wrapper drops the byte.
void kbc_send_scan(uint8_t scan);

// Port access; false for ports this device does not decode.
bool kbc_port_in(uint16_t port, uint8_t& value);
bool kbc_port_out(uint16_t port, uint8_t value);

// Completed acknowledge pulses on port B (bit 7 written 1, then 0), for tests.
uint32_t kbc_acknowledges();

// Scan bytes waiting for delivery, for tests.
size_t kbc_pending();

// Power-on state: empty buffer, nothing in service, port B at its reset value, the BIOS's
// shift state cleared. Call only while no handler runs.
void keyboard_reset();
