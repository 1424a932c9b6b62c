// Scan codes of set 1 to characters, as the PC BIOS's keyboard handler turns them into the
// key words of its type-ahead buffer (US layout).
#include "platform/bios_keys.h"

namespace {

constexpr uint8_t SCAN_PREFIX = 0xE0;
constexpr uint8_t SCAN_RELEASE = 0x80;
constexpr uint8_t SCAN_CTRL = 0x1D, SCAN_LEFT_SHIFT = 0x2A, SCAN_RIGHT_SHIFT = 0x36, SCAN_ALT = 0x38;
constexpr uint8_t SCAN_CAPS_LOCK = 0x3A, SCAN_NUM_LOCK = 0x45;
constexpr uint8_t SCAN_KEYPAD_FIRST = 0x47, SCAN_KEYPAD_LAST = 0x53;

// Codes 0x00..0x39 of the main block: the character unshifted and with Shift; 0 types none.
constexpr char MAIN_PLAIN[] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char MAIN_SHIFTED[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
static_assert(sizeof MAIN_PLAIN == 0x3A + 1 && sizeof MAIN_SHIFTED == 0x3A + 1, "one entry per code 0..0x39");

// The keypad 0x47..0x53 with Num Lock on: 7 8 9 - 4 5 6 + 1 2 3 0 .
constexpr char KEYPAD_DIGITS[] = "789-456+1230.";

bool is_letter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

BiosKey bios_key_translate(BiosKeyboardState& state, uint8_t byte) {
    BiosKey key;
    if (byte == SCAN_PREFIX) {
        state.extended = true;
        return key;
    }
    bool extended = state.extended;
    state.extended = false;
    bool pressed = (byte & SCAN_RELEASE) == 0;
    uint8_t code = byte & uint8_t(~SCAN_RELEASE);
    switch (code) {
        case SCAN_LEFT_SHIFT:
            if (!extended) state.left_shift = pressed;   // 0xE0 0x2A is a fake shift of the cursor block
            return key;
        case SCAN_RIGHT_SHIFT:
            if (!extended) state.right_shift = pressed;
            return key;
        case SCAN_CTRL: state.ctrl = pressed; return key;
        case SCAN_ALT: state.alt = pressed; return key;
        case SCAN_CAPS_LOCK:
            if (pressed) state.caps_lock = !state.caps_lock;
            return key;
        case SCAN_NUM_LOCK:
            if (pressed) state.num_lock = !state.num_lock;
            return key;
        default: break;
    }
    if (!pressed) return key;
    key.typed = true;
    key.scan = code;
    bool shift = state.left_shift || state.right_shift;
    if (extended) {
        // The cursor block and the keypad's Enter and divide.
        if (code == 0x1C) key.character = '\r';
        else if (code == 0x35) key.character = '/';
        return key;
    }
    if (code >= SCAN_KEYPAD_FIRST && code <= SCAN_KEYPAD_LAST) {
        char c = KEYPAD_DIGITS[code - SCAN_KEYPAD_FIRST];
        bool arithmetic = c == '-' || c == '+';
        if (!state.alt && (arithmetic || state.num_lock != shift)) key.character = uint8_t(c);
        return key;
    }
    if (code >= sizeof MAIN_PLAIN - 1 || state.alt) return key;   // function keys; Alt combinations
    char plain = MAIN_PLAIN[code];
    if (state.ctrl) {
        if (is_letter(plain)) key.character = uint8_t(plain - 'a' + 1);
        else if (plain == '\r' || plain == '\b' || plain == '\x1b') key.character = uint8_t(plain);
        return key;
    }
    bool upper = is_letter(plain) ? shift != state.caps_lock : shift;
    key.character = uint8_t(upper ? MAIN_SHIFTED[code] : plain);
    return key;
}
