// Conventional memory: the PC's first megabyte, with a DOS-style block allocator.
//
// Blocks are handed out in paragraphs (16 bytes) upward from segment MEMORY_FIRST_SEGMENT and
// never freed; the allocator refuses a block that would reach the video area at 0xA0000.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t MEMORY_SIZE = 0x100000;           // 1 MB of linear address space
constexpr uint16_t MEMORY_FIRST_SEGMENT = 0x1000;    // below it: vectors, BIOS data, DOS
constexpr uint16_t MEMORY_END_SEGMENT = 0xA000;      // video memory starts here
constexpr int DPMI_ERROR_NO_MEMORY = 0x8013;         // DPMI's "physical memory unavailable"

// Allocates `paragraphs` paragraphs; returns the segment, or 0 when there is no room.
uint16_t memory_allocate(uint32_t paragraphs);

// Direct access to linear addresses below MEMORY_SIZE (not the video window). Out-of-range
// accesses are clipped to the megabyte.
void memory_read(uint32_t address, void* dest, size_t length);
void memory_write(uint32_t address, const void* source, size_t length);
uint8_t* memory_pointer(uint32_t address);

// Makes the next allocations fail (for tests of the callers' error paths).
void memory_set_fail_allocations(bool fail);

void memory_reset();
