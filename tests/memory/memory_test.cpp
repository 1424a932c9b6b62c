// Conventional memory: the paragraph allocator as the program's DOS blocks reach it, and
// accesses at the megabyte's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/vesalib.h"
#include "platform/machine.h"
#include "platform/memory.h"

namespace {

class Memory : public ::testing::Test {
protected:
    void SetUp() override { machine_reset(); }
    void TearDown() override { machine_reset(); }
};

// The kit's DOS blocks: whole paragraphs (size / 16 + 1), one after another, 0 and no
// address once allocations fail.
TEST_F(Memory, DosBlocksAreParagraphsOneAfterAnother) {
    VESAKit kit(0x63);
    void* where = nullptr;
    int first = kit.dos_malloc(256, &where);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(where), uintptr_t(first));
    EXPECT_EQ(first, MEMORY_FIRST_SEGMENT * 16);
    int second = kit.dos_malloc(15, &where);
    EXPECT_EQ(second - first, 17 * 16) << "256 bytes take 256 / 16 + 1 paragraphs";
    int third = kit.dos_malloc(0, &where);
    EXPECT_EQ(third - second, 16);
    memory_set_fail_allocations(true);
    EXPECT_EQ(kit.dos_malloc(16, &where), 0);
    EXPECT_EQ(where, nullptr);
}

// Blocks end below the video area: the last paragraph before it can be handed out, one more
// cannot, and a refused request takes nothing. A reset starts again at the first segment.
TEST_F(Memory, BlocksStopAtTheVideoArea) {
    const uint32_t room = MEMORY_END_SEGMENT - MEMORY_FIRST_SEGMENT;
    EXPECT_EQ(memory_allocate(0), 0);
    EXPECT_EQ(memory_allocate(room + 1), 0);
    EXPECT_EQ(memory_allocate(room - 1), MEMORY_FIRST_SEGMENT);
    EXPECT_EQ(memory_allocate(2), 0);
    EXPECT_EQ(memory_allocate(1), MEMORY_END_SEGMENT - 1);
    EXPECT_EQ(memory_allocate(1), 0);
    memory_reset();
    EXPECT_EQ(memory_allocate(1), MEMORY_FIRST_SEGMENT);
}

// Accesses that run past the megabyte are cut there: writes drop the rest, reads give 0.
TEST_F(Memory, AccessesPastTheMegabyteAreCut) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    memory_write(MEMORY_SIZE - 2, bytes.data(), bytes.size());
    std::vector<uint8_t> back(4, 0xEE);
    memory_read(MEMORY_SIZE - 2, back.data(), back.size());
    EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 0, 0}));
    memory_read(MEMORY_SIZE + 10, back.data(), back.size());
    EXPECT_EQ(back, (std::vector<uint8_t>{0, 0, 0, 0}));
    memory_write(MEMORY_SIZE, bytes.data(), bytes.size());   // nothing to write, nothing wrong
    EXPECT_EQ(*memory_pointer(MEMORY_SIZE + 5), 2) << "a pointer past the end names the last byte";
}

}  // namespace
