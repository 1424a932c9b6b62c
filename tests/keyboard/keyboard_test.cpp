// The keyboard controller, interrupt masking and the keyboard state handler new9.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "platform/dpmi.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "support/support.h"

namespace {

struct Flags {
    unsigned char esc, w, v, space, up, left, right, down;
    bool operator==(const Flags&) const = default;
};

Flags flags_now() {
    return {ispr_esc, ispr_w, ispr_v, ispr_space, ispr_up, ispr_left, ispr_right, ispr_down};
}

void PrintTo(const Flags& f, std::ostream* os) {
    *os << "esc " << int(f.esc) << " w " << int(f.w) << " v " << int(f.v) << " space "
        << int(f.space) << " up " << int(f.up) << " left " << int(f.left) << " right "
        << int(f.right) << " down " << int(f.down);
}

void clear_flags() {
    for (auto* f : {&ispr_esc, &ispr_w, &ispr_v, &ispr_space, &ispr_up, &ispr_left, &ispr_right,
                    &ispr_down}) {
        *f = 0;
    }
}

// A powered-on machine with the flags at 0 and new9 installed by SmartKeys.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        machine_reset();
        clear_flags();
        SmartKeys();
    }
    void TearDown() override {
        machine_reset();
        clear_flags();
    }
    static void send(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) kbc_send_scan(b);
    }
};

struct FlagCase {
    const char* name;
    std::vector<uint8_t> bytes;
    Flags expected;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class KeyboardFlags : public Keyboard, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(KeyboardFlags, ScanBytesSetAndClearTheFlags) {
    uint8_t port_b = inportb(0x61);
    uint32_t acknowledged = kbc_acknowledges();
    send(GetParam().bytes);
    EXPECT_EQ(flags_now(), GetParam().expected);
    // Every byte is acknowledged by a pulse of port B's bit 7, which is then put back.
    EXPECT_EQ(kbc_acknowledges() - acknowledged, GetParam().bytes.size());
    EXPECT_EQ(inportb(0x61), port_b);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, KeyboardFlags,
    ::testing::Values(
        FlagCase{"esc", {0x01}, {1, 0, 0, 0, 0, 0, 0, 0}},
        FlagCase{"w", {0x11}, {0, 1, 0, 0, 0, 0, 0, 0}},
        FlagCase{"v", {0x2F}, {0, 0, 1, 0, 0, 0, 0, 0}},
        FlagCase{"space", {0x39}, {0, 0, 0, 1, 0, 0, 0, 0}},
        FlagCase{"up", {0x48}, {0, 0, 0, 0, 1, 0, 0, 0}},
        FlagCase{"left", {0x4B}, {0, 0, 0, 0, 0, 1, 0, 0}},
        FlagCase{"right", {0x4D}, {0, 0, 0, 0, 0, 0, 1, 0}},
        FlagCase{"down", {0x50}, {0, 0, 0, 0, 0, 0, 0, 1}},
        FlagCase{"all_eight_held_then_each_released",
                 {0x01, 0x11, 0x2F, 0x39, 0x48, 0x4B, 0x4D, 0x50, 0x81, 0x91, 0xAF, 0xB9, 0xC8, 0xCB,
                  0xCD, 0xD0},
                 {0, 0, 0, 0, 0, 0, 0, 0}},
        FlagCase{"two_held_one_released", {0x4B, 0x48, 0xCB}, {0, 0, 0, 0, 1, 0, 0, 0}},
        FlagCase{"typematic_repeats_stay_held", {0x4D, 0x4D, 0x4D, 0x4D}, {0, 0, 0, 0, 0, 0, 1, 0}},
        FlagCase{"repeats_then_release", {0x4D, 0x4D, 0x4D, 0xCD}, {0, 0, 0, 0, 0, 0, 0, 0}},
        FlagCase{"release_never_pressed", {0xC8}, {0, 0, 0, 0, 0, 0, 0, 0}},
        FlagCase{"cursor_block_arrow_press", {0xE0, 0x4B}, {0, 0, 0, 0, 0, 1, 0, 0}},
        FlagCase{"cursor_block_arrow_release", {0xE0, 0x50, 0xE0, 0xD0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        // Codes outside the table: 0, neighbours of watched codes, the 0x60 the prefix
        // decodes to, codes above 0x50, and their releases.
        FlagCase{"unwatched_codes",
                 {0x00, 0x02, 0x10, 0x12, 0x2E, 0x30, 0x38, 0x3A, 0x47, 0x49, 0x4A, 0x4C, 0x4E, 0x4F,
                  0x51, 0x60, 0x7F, 0x80, 0xFF},
                 {0, 0, 0, 0, 0, 0, 0, 0}}),
    CaseName());

TEST_F(Keyboard, UnwatchedCodesLeaveHeldFlagsAlone) {
    send({0x01, 0x11, 0x2F, 0x39, 0x48, 0x4B, 0x4D, 0x50});
    for (int code = 0; code < 256; code++) {
        int key = code & 0x7F;
        bool watched = key == 0x01 || key == 0x11 || key == 0x2F || key == 0x39 || key == 0x48 ||
                       key == 0x4B || key == 0x4D || key == 0x50;
        if (!watched) kbc_send_scan(uint8_t(code));
    }
    EXPECT_EQ(flags_now(), (Flags{1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(Keyboard, DisableDefersDeliveryUntilEnableThenInOrder) {
    ASSERT_EQ(disable(), 1);
    send({0x4B, 0x01, 0xCB, 0x4D});
    EXPECT_EQ(flags_now(), (Flags{0, 0, 0, 0, 0, 0, 0, 0})) << "delivered while disabled";
    EXPECT_EQ(kbc_pending(), 4u);
    ASSERT_EQ(enable(), 0);
    // In order: left pressed and released again, esc and right still held.
    EXPECT_EQ(flags_now(), (Flags{1, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(kbc_pending(), 0u);
}

TEST_F(Keyboard, RemovedHandlerPassesBytesToTheBiosWhichDropsThem) {
    // The vector as SmartKeys found it, and the wrapper freed: nothing reaches the flags.
    machine_reset();
    send({0x01, 0x4B});
    EXPECT_EQ(flags_now(), (Flags{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(kbc_pending(), 0u) << "the BIOS entry takes the bytes and acknowledges IRQ 1";
}

// ---- The controller with handlers of the test's own --------------------------------------

std::vector<uint8_t> received;            // bytes a test handler saw, in order
std::atomic<bool> send_eoi{true};

void recording_handler() {
    received.push_back(inportb(0x60));
    if (send_eoi) outportb(0x20, 0x20);
}

// Installs `handler` on vector 9 through a fresh wrapper.
void install(void (*handler)()) {
    _go32_dpmi_seginfo wrapper{};
    wrapper.pm_offset = reinterpret_cast<uintptr_t>(handler);
    ASSERT_EQ(_go32_dpmi_allocate_iret_wrapper(&wrapper), 0);
    wrapper.pm_selector = uint16_t(_go32_my_cs());
    ASSERT_EQ(_go32_dpmi_set_protected_mode_interrupt_vector(9, &wrapper), 0);
}

class Controller : public ::testing::Test {
protected:
    void SetUp() override {
        machine_reset();
        received.clear();
        send_eoi = true;
    }
    void TearDown() override { machine_reset(); }
};

TEST_F(Controller, DeliversInOrderAndHoldsBytesWhileIrq1IsInService) {
    install(recording_handler);
    kbc_send_scan(0x10);
    send_eoi = false;
    kbc_send_scan(0x11);   // taken, but never acknowledged at the interrupt controller
    kbc_send_scan(0x12);
    kbc_send_scan(0x13);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x10, 0x11}));
    EXPECT_EQ(kbc_pending(), 2u);
    send_eoi = true;
    outportb(0x20, 0x20);  // the end of interrupt releases the waiting bytes
    EXPECT_EQ(received, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
}

// OldKeys takes new9 off vector 9, puts back the handler SmartKeys found there (here one of
// the test's own, not the BIOS entry) and frees new9's wrapper.
TEST_F(Controller, OldKeysPutsThePreviousHandlerBackAndFreesTheWrapper) {
    clear_flags();
    install(recording_handler);
    _go32_dpmi_seginfo before{};
    ASSERT_EQ(_go32_dpmi_get_protected_mode_interrupt_vector(9, &before), 0);

    SmartKeys();
    _go32_dpmi_seginfo during{};
    ASSERT_EQ(_go32_dpmi_get_protected_mode_interrupt_vector(9, &during), 0);
    EXPECT_NE(during.pm_offset, before.pm_offset);
    kbc_send_scan(0x01);
    EXPECT_EQ(ispr_esc, 1);
    EXPECT_TRUE(received.empty()) << "new9 does not chain to the previous handler";

    OldKeys();
    _go32_dpmi_seginfo after{};
    ASSERT_EQ(_go32_dpmi_get_protected_mode_interrupt_vector(9, &after), 0);
    EXPECT_EQ(after.pm_offset, before.pm_offset);
    EXPECT_EQ(after.pm_selector, before.pm_selector);
    kbc_send_scan(0x81);
    kbc_send_scan(0x4B);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x81, 0x4B})) << "the bytes go to the old handler";
    EXPECT_EQ(flags_now(), (Flags{1, 0, 0, 0, 0, 0, 0, 0})) << "and no longer reach the flags";

    // new9's wrapper is free again: every slot but the test handler's can be allocated.
    _go32_dpmi_seginfo wrappers[INTERRUPT_WRAPPER_SLOTS - 1] = {};
    for (_go32_dpmi_seginfo& w : wrappers) {
        w.pm_offset = reinterpret_cast<uintptr_t>(&recording_handler);
        EXPECT_EQ(_go32_dpmi_allocate_iret_wrapper(&w), 0);
    }
    clear_flags();
}

TEST_F(Controller, BufferKeepsTheFirstBytesWhenItOverruns) {
    install(recording_handler);
    disable();
    for (size_t i = 0; i < KBC_BUFFER_SIZE + 44; i++) kbc_send_scan(uint8_t(i));
    enable();
    ASSERT_EQ(received.size(), KBC_BUFFER_SIZE);
    for (size_t i = 0; i < KBC_BUFFER_SIZE; i++) ASSERT_EQ(received[i], uint8_t(i)) << i;
}

TEST_F(Controller, VectorsAndWrappers) {
    _go32_dpmi_seginfo bios{};
    ASSERT_EQ(_go32_dpmi_get_protected_mode_interrupt_vector(9, &bios), 0);
    EXPECT_NE(bios.pm_offset, 0u) << "vector 9 starts at the BIOS entry";

    _go32_dpmi_seginfo wrappers[INTERRUPT_WRAPPER_SLOTS + 1] = {};
    for (int i = 0; i < INTERRUPT_WRAPPER_SLOTS; i++) {
        wrappers[i].pm_offset = reinterpret_cast<uintptr_t>(&recording_handler);
        ASSERT_EQ(_go32_dpmi_allocate_iret_wrapper(&wrappers[i]), 0);
        EXPECT_NE(wrappers[i].pm_offset, reinterpret_cast<uintptr_t>(&recording_handler));
    }
    wrappers[INTERRUPT_WRAPPER_SLOTS].pm_offset = reinterpret_cast<uintptr_t>(&recording_handler);
    EXPECT_EQ(_go32_dpmi_allocate_iret_wrapper(&wrappers[INTERRUPT_WRAPPER_SLOTS]), DPMI_ERROR_NO_WRAPPER);

    // A freed wrapper left on the vector runs nothing; freeing it twice is refused.
    ASSERT_EQ(_go32_dpmi_set_protected_mode_interrupt_vector(9, &wrappers[0]), 0);
    ASSERT_EQ(_go32_dpmi_free_iret_wrapper(&wrappers[0]), 0);
    EXPECT_EQ(_go32_dpmi_free_iret_wrapper(&wrappers[0]), DPMI_ERROR_INVALID_SELECTOR);
    kbc_send_scan(0x1E);
    EXPECT_TRUE(received.empty());

    _go32_dpmi_seginfo read_back{};
    ASSERT_EQ(_go32_dpmi_set_protected_mode_interrupt_vector(9, &bios), 0);
    ASSERT_EQ(_go32_dpmi_get_protected_mode_interrupt_vector(9, &read_back), 0);
    EXPECT_EQ(read_back.pm_offset, bios.pm_offset);
    EXPECT_EQ(read_back.pm_selector, bios.pm_selector);
    EXPECT_EQ(_go32_dpmi_get_protected_mode_interrupt_vector(256, &read_back), DPMI_ERROR_INVALID_VALUE);
}

TEST_F(Controller, InjectedWrapperErrorLeavesTheVectorAlone) {
    interrupts_set_wrapper_error(0x8015);
    _go32_dpmi_seginfo wrapper{};
    wrapper.pm_offset = reinterpret_cast<uintptr_t>(&recording_handler);
    EXPECT_EQ(_go32_dpmi_allocate_iret_wrapper(&wrapper), 0x8015);
    EXPECT_EQ(wrapper.pm_offset, reinterpret_cast<uintptr_t>(&recording_handler));
}

// ---- Threads: the handler beside the program ---------------------------------------------

std::atomic<int> handler_calls{0};
std::atomic<bool> handler_inside{false};
std::atomic<bool> handler_reentered{false};

void counting_handler() {
    if (handler_inside.exchange(true)) handler_reentered = true;
    (void)inportb(0x60);
    handler_calls++;
    handler_inside = false;
    outportb(0x20, 0x20);
}

TEST_F(Controller, HandlerNeverOverlapsItselfNorRunsWhileDisabled) {
    install(counting_handler);
    handler_calls = 0;
    constexpr int SENDERS = 3;
    constexpr int BYTES = 2000;
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int s = 0; s < SENDERS; s++) {
        senders.emplace_back([&] {
            while (!go) {
            }
            for (int i = 0; i < BYTES; i++) kbc_send_scan(0x1E);
        });
    }
    go = true;
    // The program thread keeps masking interrupts; while masked the count must stand still.
    bool ran_while_disabled = false;
    for (int round = 0; round < 200; round++) {
        disable();
        int before = handler_calls;
        if (handler_inside) ran_while_disabled = true;
        std::this_thread::yield();
        if (handler_calls != before || handler_inside) ran_while_disabled = true;
        enable();
    }
    for (std::thread& t : senders) t.join();
    EXPECT_FALSE(ran_while_disabled);
    EXPECT_FALSE(handler_reentered);
    // Bytes beyond a full buffer may be lost while masked; none is left waiting at the end.
    EXPECT_GT(handler_calls, 0);
    EXPECT_LE(handler_calls, SENDERS * BYTES);
    EXPECT_EQ(kbc_pending(), 0u);
}

}  // namespace
