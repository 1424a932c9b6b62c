// The keyboard controller, IRQ 1 at the interrupt controller, interrupt masking, the
// protected-mode vectors and the interrupt-return wrappers.
#include "platform/keyboard.h"

#include <condition_variable>
#include <mutex>

#include "platform/bios_keys.h"
#include "platform/conio.h"
#include "platform/dpmi.h"
#include "platform/surroundings.h"

namespace {

constexpr int KBC_VECTORS = 256;
constexpr int KBC_KEYBOARD_VECTOR = 9;          // IRQ 1 as the DPMI host maps it
constexpr uint16_t KBC_BIOS_SELECTOR = 0x00F0;  // the host's selector for the BIOS entry
constexpr uint8_t KBC_PORT_B_RESET = 0x30;

void bios_keyboard_entry();
template <int Slot> void wrapper_entry();

// Everything below is guarded by kbc_lock. The handler itself runs with the lock released
// (it reaches the ports through inportb/outportb, which take it again); kbc_handler_running
// keeps a second thread out meanwhile.
std::mutex kbc_lock;
std::condition_variable kbc_handler_done;

bool kbc_interrupts_enabled = true;   // the CPU's interrupt flag as disable/enable set it
bool kbc_handler_running = false;     // some thread is inside the vector 9 entry
bool kbc_irq1_in_service = false;     // the interrupt controller's in-service bit for IRQ 1
uint8_t kbc_data = 0;                 // port 0x60 latch
uint8_t kbc_port_b = KBC_PORT_B_RESET;
uint32_t kbc_acknowledge_count = 0;
int kbc_wrapper_error = 0;

uint8_t kbc_buffer[KBC_BUFFER_SIZE];  // ring of bytes waiting for delivery
size_t kbc_buffer_head = 0;
size_t kbc_buffer_count = 0;

struct Vector {
    uint16_t selector = 0;
    uintptr_t offset = 0;
};
uintptr_t entry_address(void (*entry)()) { return reinterpret_cast<uintptr_t>(entry); }
Vector bios_vector() { return {KBC_BIOS_SELECTOR, entry_address(&bios_keyboard_entry)}; }

// The vector table as the host hands it over: vector 9 at the BIOS entry, the others empty.
struct VectorTable {
    Vector entries[KBC_VECTORS];
    VectorTable() { entries[KBC_KEYBOARD_VECTOR] = bios_vector(); }
    Vector& operator[](int vector) { return entries[vector]; }
};
VectorTable kbc_vectors;

// An interrupt-return wrapper: a fixed entry that calls `handler` and returns.
struct Wrapper {
    void (*entry)();
    void (*handler)() = nullptr;   // null: slot free
};
Wrapper kbc_wrappers[KBC_WRAPPER_SLOTS] = {
    {&wrapper_entry<0>}, {&wrapper_entry<1>}, {&wrapper_entry<2>}, {&wrapper_entry<3>},
};
static_assert(KBC_WRAPPER_SLOTS == 4, "one wrapper_entry per slot");

// True on the thread that is running the vector 9 entry: disable/enable from inside the
// handler must neither wait for it to end nor start a nested delivery.
thread_local bool kbc_in_handler = false;

template <int Slot> void wrapper_entry() {
    void (*handler)();
    {
        std::lock_guard<std::mutex> guard(kbc_lock);
        handler = kbc_wrappers[Slot].handler;
    }
    if (handler) handler();
    // Return from the interrupt: nothing else to restore on this machine.
}

// The BIOS's shift state; only the BIOS entry touches it, never re-entered.
BiosKeyboardState kbc_bios_state;

// The BIOS's own keyboard handler: it takes the byte, turns a typed key into its character
// in the console's type-ahead buffer (which getch reads), and acknowledges the interrupt.
void bios_keyboard_entry() {
    BiosKey key = bios_key_translate(kbc_bios_state, inportb(0x60));
    if (key.typed) console_type_ahead(key.character, key.scan);
    outportb(0x20, 0x20);
}

// The entry vector 9 names now, or null when it names nothing that can run (the byte is then
// dropped). Lock held.
void (*keyboard_entry_locked())() {
    const Vector& v = kbc_vectors[KBC_KEYBOARD_VECTOR];
    if (v.offset == entry_address(&bios_keyboard_entry)) return &bios_keyboard_entry;
    for (const Wrapper& w : kbc_wrappers) {
        if (w.handler && v.offset == entry_address(w.entry)) return w.entry;
    }
    return nullptr;
}

// Delivers waiting bytes while IRQ 1 can be taken: interrupts enabled, no handler running,
// IRQ 1 not in service. Runs the handler on this thread with the lock released.
void deliver_locked(std::unique_lock<std::mutex>& guard) {
    if (kbc_in_handler) return;
    while (kbc_interrupts_enabled && !kbc_handler_running && !kbc_irq1_in_service &&
           kbc_buffer_count > 0) {
        kbc_data = kbc_buffer[kbc_buffer_head];
        kbc_buffer_head = (kbc_buffer_head + 1) % KBC_BUFFER_SIZE;
        kbc_buffer_count--;
        void (*entry)() = keyboard_entry_locked();
        if (!entry) continue;
        kbc_irq1_in_service = true;
        kbc_handler_running = true;
        guard.unlock();
        kbc_in_handler = true;
        entry();
        kbc_in_handler = false;
        guard.lock();
        kbc_handler_running = false;
        kbc_handler_done.notify_all();
    }
}

int wrapper_slot_locked(uintptr_t entry) {
    for (int i = 0; i < KBC_WRAPPER_SLOTS; i++) {
        if (kbc_wrappers[i].handler && entry == entry_address(kbc_wrappers[i].entry)) return i;
    }
    return -1;
}

}  // namespace

void kbc_send_scan(uint8_t scan) {
    std::unique_lock<std::mutex> guard(kbc_lock);
    if (kbc_buffer_count == KBC_BUFFER_SIZE) return;   // overrun: the byte is lost
    kbc_buffer[(kbc_buffer_head + kbc_buffer_count) % KBC_BUFFER_SIZE] = scan;
    kbc_buffer_count++;
    deliver_locked(guard);
}

// Port 0x60, keyboard data (read): the scan byte of the latest IRQ 1. Reading does not
//   consume anything; the next byte is latched when its interrupt is delivered.
// Port 0x61, port B (read/write): a plain register, reset value 0x30.
//   bit 7: keyboard acknowledge, XT style. Writing it 1 and then 0 acknowledges the latched
//          byte (counted by kbc_acknowledges); the buffer does not wait for it.
//   other bits: stored and read back, no effect here (speaker, parity checks).
bool kbc_port_in(uint16_t port, uint8_t& value) {
    std::lock_guard<std::mutex> guard(kbc_lock);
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
    std::unique_lock<std::mutex> guard(kbc_lock);
    if (port == 0x61) {
        if ((kbc_port_b & 0x80) && !(value & 0x80)) kbc_acknowledge_count++;
        kbc_port_b = value;
        return true;
    }
    if (port == 0x20) {
        if (value == 0x20 || value == 0x61) {
            kbc_irq1_in_service = false;
            deliver_locked(guard);
        }
        return true;
    }
    return false;
}

// cli: waits for a handler running on another thread to return, as a CPU could not be
// inside the handler and the program at once.
int disable() {
    std::unique_lock<std::mutex> guard(kbc_lock);
    if (!kbc_in_handler) kbc_handler_done.wait(guard, [] { return !kbc_handler_running; });
    bool was_enabled = kbc_interrupts_enabled;
    kbc_interrupts_enabled = false;
    return was_enabled ? 1 : 0;
}

// sti: bytes raised meanwhile are delivered now, on this thread, in order.
int enable() {
    std::unique_lock<std::mutex> guard(kbc_lock);
    bool was_enabled = kbc_interrupts_enabled;
    kbc_interrupts_enabled = true;
    deliver_locked(guard);
    return was_enabled ? 1 : 0;
}

int _go32_dpmi_get_protected_mode_interrupt_vector(int vector, _go32_dpmi_seginfo* info) {
    if (vector < 0 || vector >= KBC_VECTORS || !info) return DPMI_ERROR_INVALID_VALUE;
    std::lock_guard<std::mutex> guard(kbc_lock);
    info->pm_selector = kbc_vectors[vector].selector;
    info->pm_offset = kbc_vectors[vector].offset;
    return 0;
}

int _go32_dpmi_set_protected_mode_interrupt_vector(int vector, _go32_dpmi_seginfo* info) {
    if (vector < 0 || vector >= KBC_VECTORS || !info) return DPMI_ERROR_INVALID_VALUE;
    {
        std::lock_guard<std::mutex> guard(kbc_lock);
        kbc_vectors[vector] = {info->pm_selector, info->pm_offset};
    }
    surroundings_interrupt_vector_set(vector);
    return 0;
}

int _go32_dpmi_allocate_iret_wrapper(_go32_dpmi_seginfo* info) {
    if (!info || info->pm_offset == 0) return DPMI_ERROR_INVALID_VALUE;
    std::lock_guard<std::mutex> guard(kbc_lock);
    if (kbc_wrapper_error != 0) return kbc_wrapper_error;
    for (Wrapper& w : kbc_wrappers) {
        if (w.handler) continue;
        w.handler = reinterpret_cast<void (*)()>(info->pm_offset);
        info->pm_offset = entry_address(w.entry);
        return 0;
    }
    return DPMI_ERROR_NO_WRAPPER;
}

int _go32_dpmi_free_iret_wrapper(_go32_dpmi_seginfo* info) {
    if (!info) return DPMI_ERROR_INVALID_VALUE;
    std::lock_guard<std::mutex> guard(kbc_lock);
    int slot = wrapper_slot_locked(info->pm_offset);
    if (slot < 0) return DPMI_ERROR_INVALID_SELECTOR;
    kbc_wrappers[slot].handler = nullptr;
    return 0;
}

void kbc_set_wrapper_error(int code) {
    std::lock_guard<std::mutex> guard(kbc_lock);
    kbc_wrapper_error = code;
}

uint32_t kbc_acknowledges() {
    std::lock_guard<std::mutex> guard(kbc_lock);
    return kbc_acknowledge_count;
}

size_t kbc_pending() {
    std::lock_guard<std::mutex> guard(kbc_lock);
    return kbc_buffer_count;
}

void keyboard_reset() {
    std::lock_guard<std::mutex> guard(kbc_lock);
    kbc_interrupts_enabled = true;
    kbc_handler_running = false;
    kbc_irq1_in_service = false;
    kbc_data = 0;
    kbc_port_b = KBC_PORT_B_RESET;
    kbc_acknowledge_count = 0;
    kbc_wrapper_error = 0;
    kbc_buffer_head = 0;
    kbc_buffer_count = 0;
    kbc_vectors = VectorTable{};
    for (Wrapper& w : kbc_wrappers) w.handler = nullptr;
    kbc_bios_state = BiosKeyboardState{};
}
