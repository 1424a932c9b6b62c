// The BIOS type-ahead buffer that both consoles keep (platform/conio.cpp, and
// platform/web/conio.cpp for the web page): characters as getch returns them, a key without
// one as 0 and then its scan code. The consoles hold it under their own lock.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/conio.h"

// Stores one typed key, whole or not at all: false, storing nothing, when the buffer has no
// room for all of it (a full buffer drops the key, as a PC's does).
inline bool type_ahead_store(std::deque<uint8_t>& typed, uint8_t character, uint8_t scan) {
    const int needed = character == 0 ? 2 : 1;
    if (int(typed.size()) + needed > CONSOLE_TYPE_AHEAD) return false;
    typed.push_back(character);
    if (character == 0) typed.push_back(scan);
    return true;
}
