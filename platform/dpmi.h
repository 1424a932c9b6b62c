// The DOS extender's operations as the program calls them: real-mode interrupt calls,
// conventional memory, block copies into video memory, interrupt vectors and masking.
//
// These are thin functions over the emulated devices (memory.h, video.h, keyboard.h,
// timer.h). Addresses are linear addresses of the emulated PC's first megabyte, except
// offsets paired with _go32_my_ds(), which are host addresses of the program's own data.
#pragma once

#include <cstddef>
#include <cstdint>

// A real-mode register set as DPMI function 0x0300 takes it. Callers clear it to zero and set
// only the registers an interrupt reads; after the call it holds the registers the interrupt
// returned. Byte registers are the halves of the word registers: AH is ax >> 8, AL is ax & 0xFF.
struct _go32_dpmi_registers {
    uint16_t ax, bx, cx, dx;
    uint16_t si, di, bp;
    uint16_t es, ds;
    uint16_t flags;
};

// A DPMI memory block or protected-mode address record. For conventional memory `size` is in
// paragraphs and rm_segment the block's real-mode segment. For interrupt vectors and wrappers
// pm_selector:pm_offset is the entry (pm_offset holds a host code address).
struct _go32_dpmi_seginfo {
    uint32_t size;
    uintptr_t pm_offset;
    uint16_t pm_selector;
    uint16_t rm_segment;
    uint16_t rm_offset;
};

// Issues real-mode interrupt `vector` with the registers in *regs (DPMI 0x0300) and writes the
// returned registers back. INT 0x10 reaches the video adapter, INT 0x1A the tick counter;
// any other vector returns the registers unchanged. Returns 0.
int _go32_dpmi_simulate_int(int vector, _go32_dpmi_registers* regs);

// Allocates info->size paragraphs of conventional memory (DPMI 0x0100). On success sets
// info->rm_segment and info->pm_selector and returns 0; returns a DPMI error code when the
// first megabyte has no room left.
int _go32_dpmi_allocate_dos_memory(_go32_dpmi_seginfo* info);

// Copies `length` bytes starting at linear address `address` of conventional memory to `dest`.
void dosmemget(unsigned long address, size_t length, void* dest);

// Selectors: the program's own data and code, and the whole first megabyte of the PC.
unsigned _go32_my_ds();
unsigned _go32_my_cs();
unsigned _go32_conventional_mem_selector();

// Copies `length` bytes from source_selector:source_offset to dest_selector:dest_offset.
// With _go32_conventional_mem_selector() an offset is a linear address; bytes that land in
// 0xA0000..0xAFFFF go to video memory through the adapter's window A.
void movedata(unsigned source_selector, uintptr_t source_offset, unsigned dest_selector,
              uintptr_t dest_offset, size_t length);

// I/O ports: 0x60, 0x61 (keyboard controller), 0x20 (interrupt controller), 0x3C8, 0x3C9 (DAC).
// Reads of ports no device decodes answer 0xFF; writes to them are dropped.
unsigned char inportb(unsigned short port);
void outportb(unsigned short port, unsigned char value);

// Interrupt masking: between disable() and enable() no hardware interrupt handler runs;
// an interrupt raised meanwhile waits and is delivered when interrupts are enabled again.
// Returns the previous state, 1 when interrupts were enabled.
int disable();
int enable();

// Protected-mode interrupt vectors (DPMI 0x0204, 0x0205). Only KEYBOARD_VECTOR is wired to a
// device; the others are kept and handed back but never called.
constexpr int KEYBOARD_VECTOR = 9;   // IRQ 1, the keyboard, as the DPMI host maps it
int _go32_dpmi_get_protected_mode_interrupt_vector(int vector, _go32_dpmi_seginfo* info);
int _go32_dpmi_set_protected_mode_interrupt_vector(int vector, _go32_dpmi_seginfo* info);

// The interrupt-return wrapper: given info->pm_offset = the address of a `void handler()`,
// allocates an entry that calls the handler and returns from the interrupt, and replaces
// info->pm_offset with that entry. Returns 0 or a DPMI error code.
int _go32_dpmi_allocate_iret_wrapper(_go32_dpmi_seginfo* info);
int _go32_dpmi_free_iret_wrapper(_go32_dpmi_seginfo* info);

// Waits for the next vertical retrace of the display. The display kit calls it after every
// presentation, so the PC's surroundings (the monitor, the headless runner) see each frame.
void wait_vertical_retrace();
