// The CPU's side of hardware interrupts: the interrupt flag that disable/enable set, the
// protected-mode interrupt vectors, and the interrupt-return wrappers the DPMI host allocates
// (the operations themselves are in dpmi.h). The keyboard controller (keyboard.h) raises
// IRQ 1 through these: its byte runs the entry that vector KEYBOARD_VECTOR names, on the
// thread that delivers it, never while interrupts are disabled and never re-entered.
#pragma once

// Interrupt-return wrappers that can be allocated at once.
constexpr int INTERRUPT_WRAPPER_SLOTS = 4;

// DPMI error codes the vector and wrapper operations answer.
constexpr int DPMI_ERROR_INVALID_VALUE = 0x8021;     // vector number or handler not usable
constexpr int DPMI_ERROR_INVALID_SELECTOR = 0x8022;  // freeing an entry that is not a wrapper
constexpr int DPMI_ERROR_NO_WRAPPER = 0x8016;        // every wrapper slot is in use

// Makes every following interrupt-return wrapper allocation fail with `code` (0: succeed).
void interrupts_set_wrapper_error(int code);

// Power-on state: interrupts enabled, vector KEYBOARD_VECTOR at the BIOS's keyboard entry and
// the others empty, no wrappers, no allocation error. Call only while no handler runs.
void interrupts_reset();
