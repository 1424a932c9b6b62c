// Keyboard and interrupt controllers (placeholder until the keyboard model lands).
#include "platform/keyboard.h"

#include "platform/dpmi.h"

void kbc_send_scan(uint8_t) {}
bool kbc_port_in(uint16_t, uint8_t&) { return false; }
bool kbc_port_out(uint16_t, uint8_t) { return false; }
void kbc_set_wrapper_error(int) {}
void keyboard_reset() {}
int disable() { return 1; }
int enable() { return 1; }
int _go32_dpmi_get_protected_mode_interrupt_vector(int, _go32_dpmi_seginfo*) { return 0; }
int _go32_dpmi_set_protected_mode_interrupt_vector(int, _go32_dpmi_seginfo*) { return 0; }
int _go32_dpmi_allocate_iret_wrapper(_go32_dpmi_seginfo*) { return 0; }
int _go32_dpmi_free_iret_wrapper(_go32_dpmi_seginfo*) { return 0; }
