// The BIOS keyboard handler's translation: the scan codes of set 1, as the keyboard sends
// them, to the characters a US keyboard types (Shift, Caps Lock, Ctrl and Num Lock applied),
// for the console's type-ahead buffer. Runs while vector 9 is the BIOS's own entry, that is
// before the program installs its handler and after it puts the old one back.
#pragma once

#include <cstdint>

struct BiosKeyboardState {
    bool left_shift = false, right_shift = false;
    bool ctrl = false, alt = false;
    bool caps_lock = false;
    bool num_lock = true;          // on after power-on, so the keypad types digits
    bool extended = false;         // the last byte was the 0xE0 prefix
};

// One typed key: `character` 0 with `scan` set for a key that types no character (arrows,
// function keys, Alt combinations).
struct BiosKey {
    bool typed = false;      // false: the byte types nothing (a release, a shift key, a prefix)
    uint8_t character = 0;
    uint8_t scan = 0;
};

// Takes one byte from the keyboard and updates the shift state.
BiosKey bios_key_translate(BiosKeyboardState& state, uint8_t byte);
