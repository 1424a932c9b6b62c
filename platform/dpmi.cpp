// The DOS extender's operations: thin functions routing the program's requests to the
// emulated devices (memory, video adapter, keyboard controller, tick counter).
#include "platform/dpmi.h"

#include <cstring>
#include <vector>

#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/surroundings.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {
constexpr unsigned SELECTOR_PROGRAM_DATA = 0x0167;
constexpr unsigned SELECTOR_PROGRAM_CODE = 0x015F;
constexpr unsigned SELECTOR_CONVENTIONAL = 0x0177;
constexpr uint32_t VIDEO_WINDOW_START = 0xA0000;
constexpr uint32_t VIDEO_WINDOW_END = 0xB0000;

bool in_text_memory(uint32_t address) {
    return address >= VIDEO_TEXT_ADDRESS && address < VIDEO_TEXT_ADDRESS + VIDEO_TEXT_MEMORY_SIZE;
}
}  // namespace

int _go32_dpmi_simulate_int(int vector, _go32_dpmi_registers* regs) {
    switch (vector) {
        case 0x10: video_int10(*regs); break;
        case 0x1A: timer_int1a(*regs); break;
        default: break;
    }
    return 0;
}

int _go32_dpmi_allocate_dos_memory(_go32_dpmi_seginfo* info) {
    uint16_t segment = memory_allocate(info->size);
    if (segment == 0) return DPMI_ERROR_NO_MEMORY;
    info->rm_segment = segment;
    info->pm_selector = uint16_t(SELECTOR_CONVENTIONAL);
    return 0;
}

// Reads that start in text memory come from the adapter.
void dosmemget(unsigned long address, size_t length, void* dest) {
    if (in_text_memory(uint32_t(address))) {
        video_text_read(uint32_t(address) - VIDEO_TEXT_ADDRESS, static_cast<uint8_t*>(dest), length);
    } else {
        memory_read(uint32_t(address), dest, length);
    }
}

unsigned _go32_my_ds() { return SELECTOR_PROGRAM_DATA; }
unsigned _go32_my_cs() { return SELECTOR_PROGRAM_CODE; }
unsigned _go32_conventional_mem_selector() { return SELECTOR_CONVENTIONAL; }

// Copies between the program's data and the first megabyte. Writes into 0xA0000..0xAFFFF go
// through the adapter's window A, writes starting in 0xB8000..0xBFFFF into its text memory;
// everything else is plain conventional memory.
void movedata(unsigned source_selector, uintptr_t source_offset, unsigned dest_selector,
              uintptr_t dest_offset, size_t length) {
    if (length == 0) return;
    const uint8_t* source = nullptr;
    std::vector<uint8_t> staged;
    if (source_selector == SELECTOR_CONVENTIONAL) {
        staged.resize(length);
        dosmemget(source_offset, length, staged.data());
        source = staged.data();
    } else {
        source = reinterpret_cast<const uint8_t*>(source_offset);
    }
    if (dest_selector != SELECTOR_CONVENTIONAL) {
        std::memcpy(reinterpret_cast<void*>(dest_offset), source, length);
        return;
    }
    uint32_t address = uint32_t(dest_offset);
    if (address >= VIDEO_WINDOW_START && address < VIDEO_WINDOW_END) {
        video_window_write(address - VIDEO_WINDOW_START, source, length);
    } else if (in_text_memory(address)) {
        video_text_write(address - VIDEO_TEXT_ADDRESS, source, length);
    } else {
        memory_write(address, source, length);
    }
}

unsigned char inportb(unsigned short port) {
    uint8_t value = 0xFF;
    if (!video_port_in(port, value)) kbc_port_in(port, value);
    return value;
}

void outportb(unsigned short port, unsigned char value) {
    if (!video_port_out(port, value)) kbc_port_out(port, value);
}

void wait_vertical_retrace() {
    timer_on_retrace();
    surroundings_retrace();
}
