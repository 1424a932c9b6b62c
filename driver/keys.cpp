// The keyboard state handler: new9 keeps one flag per watched key from the raw scan codes;
// SmartKeys installs it on protected-mode vector 9 and OldKeys puts the previous handler back.
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "platform/conio.h"
#include "platform/dpmi.h"

std::atomic<unsigned char> ispr_esc{0}, ispr_w{0}, ispr_v{0}, ispr_space{0};
std::atomic<unsigned char> ispr_up{0}, ispr_left{0}, ispr_right{0}, ispr_down{0};

namespace {

// The handler's scratch bytes. a1: the byte from the data port, then the scan code without
// its release bit. a2: port B as read, then the new flag value (1 press, 0 release).
// Only new9 touches them, and the keyboard controller never runs it twice at once.
unsigned char a1, a2;

// Vector 9 before installation; the interrupt-return wrapper around new9 (its entry once
// allocated); and the vector installed, the wrapper's entry with the program's code selector.
_go32_dpmi_seginfo old_handler, realmodethunk, new_handler;

constexpr unsigned short KEYBOARD_DATA_PORT = 0x60;
constexpr unsigned short KEYBOARD_PORT_B = 0x61;
constexpr unsigned short PIC_COMMAND_PORT = 0x20;
constexpr unsigned char PIC_END_OF_INTERRUPT = 0x20;
constexpr unsigned char RELEASE_BIT = 0x80;
constexpr unsigned char PORT_B_ACKNOWLEDGE = 0x80;

}  // namespace

// Runs once per scan byte, through the wrapper, with interrupts held off.
void new9() {
    a1 = inportb(KEYBOARD_DATA_PORT);
    a2 = inportb(KEYBOARD_PORT_B);
    outportb(KEYBOARD_PORT_B, a2 | PORT_B_ACKNOWLEDGE);   // pulse bit 7: byte taken
    outportb(KEYBOARD_PORT_B, a2);
    if (a1 & RELEASE_BIT) {
        a2 = 0;
        a1 &= ~RELEASE_BIT;
    } else {
        a2 = 1;
    }
    // Scan code set 1. The 0xE0 prefix of the cursor-block arrows decodes as the release of
    // 0x60, which no flag watches, so those arrows drive the same flags as the keypad's.
    switch (a1) {
        case 0x01: ispr_esc = a2; break;
        case 0x11: ispr_w = a2; break;
        case 0x2F: ispr_v = a2; break;
        case 0x39: ispr_space = a2; break;
        case 0x48: ispr_up = a2; break;
        case 0x4B: ispr_left = a2; break;
        case 0x4D: ispr_right = a2; break;
        case 0x50: ispr_down = a2; break;
        default: break;
    }
    outportb(PIC_COMMAND_PORT, PIC_END_OF_INTERRUPT);
    // The previous handler is not chained: the bytes taken here go to nobody else.
}

void SmartKeys() {
    disable();
    _go32_dpmi_get_protected_mode_interrupt_vector(KEYBOARD_VECTOR, &old_handler);
    realmodethunk.pm_offset = reinterpret_cast<uintptr_t>(&new9);
    int error = _go32_dpmi_allocate_iret_wrapper(&realmodethunk);
    if (error != 0) {
        // The vector is still the old one: nothing to put back.
        std::printf("cannot allocate protected mode wrapper, error=%04x\n", unsigned(error));
        std::exit(1);
    }
    new_handler.pm_offset = realmodethunk.pm_offset;
    new_handler.pm_selector = uint16_t(_go32_my_cs());
    _go32_dpmi_set_protected_mode_interrupt_vector(KEYBOARD_VECTOR, &new_handler);
    enable();
}

void OldKeys() {
    disable();
    _go32_dpmi_free_iret_wrapper(&realmodethunk);
    _go32_dpmi_set_protected_mode_interrupt_vector(KEYBOARD_VECTOR, &old_handler);
    enable();
    // Whatever the console still holds was typed for the viewer, not for what runs next.
    while (_conio_kbhit()) getch();
}
