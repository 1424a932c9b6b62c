// Conventional memory device: a flat megabyte and a bump allocator of paragraphs.
#include "platform/memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
std::vector<uint8_t> memory_bytes(MEMORY_SIZE);
uint32_t memory_next_segment = MEMORY_FIRST_SEGMENT;
bool memory_fail = false;
}  // namespace

uint16_t memory_allocate(uint32_t paragraphs) {
    if (memory_fail || paragraphs == 0) return 0;
    // Comparing with the room left, not with a sum, keeps a huge request from wrapping; the next
    // segment never passes the end, so the subtraction cannot wrap either. After a reset 0x9000
    // paragraphs fit and 0x9001 do not.
    if (paragraphs > uint32_t(MEMORY_END_SEGMENT) - memory_next_segment) return 0;
    uint16_t segment = uint16_t(memory_next_segment);
    memory_next_segment += paragraphs;
    return segment;
}

void memory_read(uint32_t address, void* dest, size_t length) {
    size_t n = address < MEMORY_SIZE ? std::min<size_t>(length, MEMORY_SIZE - address) : 0;
    if (n) std::memcpy(dest, memory_bytes.data() + address, n);
    // The part past the megabyte reads as zeros: four bytes from 0xFFFFE give two stored bytes and
    // two zeros.
    if (n < length) std::memset(static_cast<uint8_t*>(dest) + n, 0, length - n);
}

void memory_write(uint32_t address, const void* source, size_t length) {
    size_t n = address < MEMORY_SIZE ? std::min<size_t>(length, MEMORY_SIZE - address) : 0;
    if (n) std::memcpy(memory_bytes.data() + address, source, n);
}

uint8_t* memory_pointer(uint32_t address) {
    // An address past the end yields the last byte, so only one byte is sure to be in range.
    return memory_bytes.data() + std::min(address, MEMORY_SIZE - 1);
}

void memory_set_fail_allocations(bool fail) { memory_fail = fail; }

void memory_reset() {
    std::fill(memory_bytes.begin(), memory_bytes.end(), 0);
    memory_next_segment = MEMORY_FIRST_SEGMENT;
    memory_fail = false;
}
