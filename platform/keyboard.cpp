// The keyboard controller and IRQ 1 at the interrupt controller: scan bytes buffered, latched
// at port 0x60 and delivered to the entry the keyboard's vector names (interrupts.cpp).
#include "platform/keyboard.h"

#include <mutex>

#include "platform/bios_keys.h"
#include "platform/conio.h"
#include "platform/dpmi.h"
#include "platform/interrupts_internal.h"

namespace {

constexpr uint8_t KBC_PORT_B_RESET = 0x30;

// Everything below is guarded by interrupt_lock(). The handler itself runs with the lock
// released (it reaches the ports through inportb/outportb, which take it again).
bool kbc_irq1_in_service = false;     // the interrupt controller's in-service bit for IRQ 1
uint8_t kbc_data = 0;                 // port 0x60 latch
uint8_t kbc_port_b = KBC_PORT_B_RESET;
uint32_t kbc_acknowledge_count = 0;

uint8_t kbc_buffer[KBC_BUFFER_SIZE];  // ring of bytes waiting for delivery
size_t kbc_buffer_head = 0;
size_t kbc_buffer_count = 0;

// The BIOS's shift state; only the BIOS entry touches it, never re-entered.
BiosKeyboardState kbc_bios_state;

}  // namespace

// The BIOS's own keyboard handler: it takes the byte, turns a typed key into its character
// in the console's type-ahead buffer (which getch reads), and acknowledges the interrupt.
void bios_keyboard_entry() {
    BiosKey key = bios_key_translate(kbc_bios_state, inportb(0x60));
    if (key.typed) console_type_ahead(key.character, key.scan);
    outportb(0x20, 0x20);
}

// Delivers waiting bytes while IRQ 1 can be taken: interrupts enabled, no handler running,
// IRQ 1 not in service. Runs the handler on this thread with the lock released. A byte whose
// vector names nothing that can run is dropped.
void kbc_deliver_locked(std::unique_lock<std::mutex>& guard) {
    while (interrupt_can_be_taken_locked() && !kbc_irq1_in_service && kbc_buffer_count > 0) {
        kbc_data = kbc_buffer[kbc_buffer_head];
        kbc_buffer_head = (kbc_buffer_head + 1) % KBC_BUFFER_SIZE;
        kbc_buffer_count--;
        InterruptEntry entry = interrupt_entry_locked(KEYBOARD_VECTOR);
        if (!entry) continue;
        kbc_irq1_in_service = true;
        interrupt_run_locked(guard, entry);
    }
}

void kbc_send_scan(uint8_t scan) {
    std::unique_lock<std::mutex> guard(interrupt_lock());
    if (kbc_buffer_count == KBC_BUFFER_SIZE) return;   // overrun: the byte is lost
    kbc_buffer[(kbc_buffer_head + kbc_buffer_count) % KBC_BUFFER_SIZE] = scan;
    kbc_buffer_count++;
    kbc_deliver_locked(guard);
}

// Port 0x60, keyboard data (read): the scan byte of the latest IRQ 1. Reading does not
//   consume anything; the next byte is latched when its interrupt is delivered.
// Port 0x61, port B (read/write): a plain register, reset value 0x30.
//   bit 7: keyboard acknowledge, XT style. Writing it 1 and then 0 acknowledges the latched
//          byte (counted by kbc_acknowledges); the buffer does not wait for it.
//   other bits: stored and read back, no effect here (speaker, parity checks).
bool kbc_port_in(uint16_t port, uint8_t& value) {
    std::lock_guard<std::mutex> guard(interrupt_lock());
    if (port == 0x60) {
        value = kbc_data;
        return true;
    }
    if (port == 0x61) {
        value = kbc_port_b;
        return true;
    }
    return false;
}

// Port 0x20, interrupt controller command (write): OCW2 when bits 4 and 3 are 0.
//   0x20 non-specific end of interrupt, 0x61 specific end of interrupt for IRQ 1: clear
//   IRQ 1's in-service bit (the only interrupt this controller raises), after which waiting
//   bytes are delivered. Every other command (other levels, ICW1, OCW3) is ignored.
//   Reads of port 0x20 are not decoded.
// Port 0x61 (write): see above.
bool kbc_port_out(uint16_t port, uint8_t value) {
    std::unique_lock<std::mutex> guard(interrupt_lock());
    if (port == 0x61) {
        if ((kbc_port_b & 0x80) && !(value & 0x80)) kbc_acknowledge_count++;
        kbc_port_b = value;
        return true;
    }
    if (port == 0x20) {
        if (value == 0x20 || value == 0x61) {
            kbc_irq1_in_service = false;
            kbc_deliver_locked(guard);
        }
        return true;
    }
    return false;
}

uint32_t kbc_acknowledges() {
    std::lock_guard<std::mutex> guard(interrupt_lock());
    return kbc_acknowledge_count;
}

size_t kbc_pending() {
    std::lock_guard<std::mutex> guard(interrupt_lock());
    return kbc_buffer_count;
}

void keyboard_reset() {
    std::lock_guard<std::mutex> guard(interrupt_lock());
    kbc_irq1_in_service = false;
    kbc_data = 0;
    kbc_port_b = KBC_PORT_B_RESET;
    kbc_acknowledge_count = 0;
    kbc_buffer_head = 0;
    kbc_buffer_count = 0;
    kbc_bios_state = BiosKeyboardState{};
}
