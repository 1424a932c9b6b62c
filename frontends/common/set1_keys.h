// The PC keyboard the front ends stand in for: every key as the scan code of set 1 that a PC
// keyboard sends to its controller, found by the key numbers and names the hosts' keyboard
// events carry (SDL's physical key codes in the window, the page's key codes in the browser).
#pragma once

#include <cstdint>
#include <string_view>

// One key of set 1: its make code, and whether the keyboard sends the 0xE0 prefix before
// it (the cursor block, the right-hand Ctrl and Alt, the keypad's Enter and divide...).
// `code` 0: the PC keyboard has no such key.
struct Set1Key {
    uint8_t code = 0;
    bool extended = false;
};

// By SDL's physical key code (an SDL_Scancode: the USB keyboard page's usage number, or SDL's
// own numbers from 258 for the media keys).
Set1Key set1_key_of_sdl(int sdl_scancode);

// By the browser's physical key name (KeyboardEvent.code: "KeyW", "ArrowRight", "Space"...).
Set1Key set1_key_of_dom(std::string_view dom_code);

// A key as a person reads its cap: a key whose layout types a letter of A to Z (`label`: SDL's
// key code, or the character of KeyboardEvent.key; either case) is that letter's key wherever
// it sits, so the key labelled W is W on any layout; every other key (arrows, Space, Escape,
// digits, letters of other scripts) is `by_position`.
Set1Key set1_key_by_label(Set1Key by_position, uint32_t label);

// The bytes the keyboard sends for a press (the make code) or a release (the code with
// bit 7 set), prefix included. Writes them to `out` and returns how many (0, 1 or 2).
int set1_bytes(Set1Key key, bool pressed, uint8_t out[2]);
