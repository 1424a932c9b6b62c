// What the interrupt side (interrupts.cpp) and the keyboard controller that raises IRQ 1
// (keyboard.cpp) share: one lock over both, so that a byte's delivery, disable/enable and a
// vector change are each seen whole by the other.
#pragma once

#include <mutex>

// Guards the interrupt flag, the vectors and wrappers, and the keyboard controller's state.
// A handler runs with it released.
std::mutex& interrupt_lock();

// Lock held. Whether an interrupt can be taken now on this thread: interrupts enabled, no
// handler running on any thread, and this thread not inside one.
bool interrupt_can_be_taken_locked();

// Lock held. The entry that `vector` names now, or null when it names nothing that can run
// (neither the BIOS's entry nor a live wrapper).
using InterruptEntry = void (*)();
InterruptEntry interrupt_entry_locked(int vector);

// Lock held. Runs `entry` as an interrupt handler on this thread: the lock released meanwhile,
// other threads' disable() waiting until it returns.
void interrupt_run_locked(std::unique_lock<std::mutex>& guard, InterruptEntry entry);

// Defined by the keyboard controller (keyboard.cpp):
// the BIOS's own keyboard handler, which vector KEYBOARD_VECTOR names at power-on;
void bios_keyboard_entry();
// lock held: delivers the bytes waiting for IRQ 1 while it can be taken (enable() runs it).
void kbc_deliver_locked(std::unique_lock<std::mutex>& guard);
