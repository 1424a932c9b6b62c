// Interrupt masking, the protected-mode vector table and the interrupt-return wrappers: the
// CPU's and the DPMI host's side of a hardware interrupt.
#include "platform/interrupts.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/dpmi.h"
#include "platform/interrupts_internal.h"
#include "platform/surroundings.h"

namespace {

constexpr int INTERRUPT_VECTORS = 256;
constexpr uint16_t INTERRUPT_BIOS_SELECTOR = 0x00F0;   // the host's selector for the BIOS entry

template <int Slot> void wrapper_entry();

// Everything below is guarded by interrupt_lock().
std::mutex interrupts_mutex;
std::condition_variable handler_done;

bool interrupts_enabled = true;   // the CPU's interrupt flag as disable/enable set it
bool handler_running = false;     // some thread is inside an interrupt handler
int wrapper_error = 0;

struct Vector {
    uint16_t selector = 0;
    uintptr_t offset = 0;
};
uintptr_t entry_address(void (*entry)()) { return reinterpret_cast<uintptr_t>(entry); }

// The vector table as the host hands it over: the keyboard's vector at the BIOS entry, the
// others empty.
struct VectorTable {
    Vector entries[INTERRUPT_VECTORS];
    VectorTable() {
        entries[KEYBOARD_VECTOR] = {INTERRUPT_BIOS_SELECTOR, entry_address(&bios_keyboard_entry)};
    }
    Vector& operator[](int vector) { return entries[vector]; }
};
VectorTable vectors;

// An interrupt-return wrapper: a fixed entry that calls `handler` and returns.
struct Wrapper {
    void (*entry)();
    void (*handler)() = nullptr;   // null: slot free
};
Wrapper wrappers[INTERRUPT_WRAPPER_SLOTS] = {
    {&wrapper_entry<0>}, {&wrapper_entry<1>}, {&wrapper_entry<2>}, {&wrapper_entry<3>},
};
static_assert(INTERRUPT_WRAPPER_SLOTS == 4, "one wrapper_entry per slot");

// True on the thread that is running a handler: disable/enable from inside the handler must
// neither wait for it to end nor start a nested delivery.
thread_local bool in_handler = false;

template <int Slot> void wrapper_entry() {
    void (*handler)();
    {
        std::lock_guard<std::mutex> guard(interrupts_mutex);
        handler = wrappers[Slot].handler;
    }
    if (handler) handler();
    // Return from the interrupt: nothing else to restore on this machine.
}

int wrapper_slot_locked(uintptr_t entry) {
    for (int i = 0; i < INTERRUPT_WRAPPER_SLOTS; i++) {
        if (wrappers[i].handler && entry == entry_address(wrappers[i].entry)) return i;
    }
    return -1;
}

}  // namespace

std::mutex& interrupt_lock() { return interrupts_mutex; }

bool interrupt_can_be_taken_locked() { return interrupts_enabled && !handler_running && !in_handler; }

InterruptEntry interrupt_entry_locked(int vector) {
    const Vector& v = vectors[vector];
    if (v.offset == entry_address(&bios_keyboard_entry)) return &bios_keyboard_entry;
    for (const Wrapper& w : wrappers) {
        if (w.handler && v.offset == entry_address(w.entry)) return w.entry;
    }
    return nullptr;
}

void interrupt_run_locked(std::unique_lock<std::mutex>& guard, InterruptEntry entry) {
    handler_running = true;
    guard.unlock();
    in_handler = true;
    entry();
    in_handler = false;
    guard.lock();
    handler_running = false;
    handler_done.notify_all();
}

// cli: waits for a handler running on another thread to return, as a CPU could not be
// inside the handler and the program at once.
int disable() {
    std::unique_lock<std::mutex> guard(interrupts_mutex);
    if (!in_handler) handler_done.wait(guard, [] { return !handler_running; });
    bool was_enabled = interrupts_enabled;
    interrupts_enabled = false;
    return was_enabled ? 1 : 0;
}

// sti: bytes raised meanwhile are delivered now, on this thread, in order.
int enable() {
    std::unique_lock<std::mutex> guard(interrupts_mutex);
    bool was_enabled = interrupts_enabled;
    interrupts_enabled = true;
    kbc_deliver_locked(guard);
    return was_enabled ? 1 : 0;
}

int _go32_dpmi_get_protected_mode_interrupt_vector(int vector, _go32_dpmi_seginfo* info) {
    if (vector < 0 || vector >= INTERRUPT_VECTORS || !info) return DPMI_ERROR_INVALID_VALUE;
    std::lock_guard<std::mutex> guard(interrupts_mutex);
    info->pm_selector = vectors[vector].selector;
    info->pm_offset = vectors[vector].offset;
    return 0;
}

int _go32_dpmi_set_protected_mode_interrupt_vector(int vector, _go32_dpmi_seginfo* info) {
    if (vector < 0 || vector >= INTERRUPT_VECTORS || !info) return DPMI_ERROR_INVALID_VALUE;
    {
        std::lock_guard<std::mutex> guard(interrupts_mutex);
        vectors[vector] = {info->pm_selector, info->pm_offset};
    }
    surroundings_interrupt_vector_set(vector);
    return 0;
}

int _go32_dpmi_allocate_iret_wrapper(_go32_dpmi_seginfo* info) {
    if (!info || info->pm_offset == 0) return DPMI_ERROR_INVALID_VALUE;
    std::lock_guard<std::mutex> guard(interrupts_mutex);
    if (wrapper_error != 0) return wrapper_error;
    for (Wrapper& w : wrappers) {
        if (w.handler) continue;
        w.handler = reinterpret_cast<void (*)()>(info->pm_offset);
        info->pm_offset = entry_address(w.entry);
        return 0;
    }
    return DPMI_ERROR_NO_WRAPPER;
}

int _go32_dpmi_free_iret_wrapper(_go32_dpmi_seginfo* info) {
    if (!info) return DPMI_ERROR_INVALID_VALUE;
    std::lock_guard<std::mutex> guard(interrupts_mutex);
    int slot = wrapper_slot_locked(info->pm_offset);
    if (slot < 0) return DPMI_ERROR_INVALID_SELECTOR;
    wrappers[slot].handler = nullptr;
    return 0;
}

void interrupts_set_wrapper_error(int code) {
    std::lock_guard<std::mutex> guard(interrupts_mutex);
    wrapper_error = code;
}

void interrupts_reset() {
    std::lock_guard<std::mutex> guard(interrupts_mutex);
    interrupts_enabled = true;
    handler_running = false;
    wrapper_error = 0;
    vectors = VectorTable{};
    for (Wrapper& w : wrappers) w.handler = nullptr;
}
