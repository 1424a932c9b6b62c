// The keyboard the window stands in for: SDL's physical key codes as the scan codes of set 1
// that a PC keyboard sends to its controller.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

// One key of set 1: its make code, and whether the keyboard sends the 0xE0 prefix before
// it (the cursor block, the right-hand Ctrl and Alt, the keypad's Enter and divide...).
// `code` 0: the PC keyboard has no such key.
struct Set1Key {
    uint8_t code = 0;
    bool extended = false;
};

Set1Key set1_key(SDL_Scancode scancode);

// The bytes the keyboard sends for a press (the make code) or a release (the code with
// bit 7 set), prefix included. Writes them to `out` and returns how many (0, 1 or 2).
int set1_bytes(Set1Key key, bool pressed, uint8_t out[2]);
