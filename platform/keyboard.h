// The keyboard controller (port 0x60 data, 0x61 port B), the interrupt controller's end of
// interrupt (port 0x20), interrupt masking and the protected-mode vector 9 handler.
#pragma once

#include <cstdint>

// The keyboard sends one scan byte: it is latched at port 0x60 and IRQ 1 runs the installed
// vector 9 handler, on the calling thread, at once or, while interrupts are disabled, as soon
// as they are enabled again. Any thread. Without an installed handler the byte is dropped.
void kbc_send_scan(uint8_t scan);

// Port access; false for ports this device does not decode.
bool kbc_port_in(uint16_t port, uint8_t& value);
bool kbc_port_out(uint16_t port, uint8_t value);

// Makes the next interrupt-return wrapper allocations fail with `code` (0: succeed).
void kbc_set_wrapper_error(int code);

void keyboard_reset();
