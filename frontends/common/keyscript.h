// Scripted key events for the headless runner: "WHEN:ACTION,WHEN:ACTION,...".
//
// WHEN is K (right after the K-th presentation; 0: right after the keyboard handler is
// installed) or K+Nms (N milliseconds after the K-th presentation). ACTION is +NAME (press)
// or -NAME (release), NAME one of esc w v space up down left right, or a raw scan byte 0xHH.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KeyEvent {
    uint32_t frame = 0;       // presentation number the event follows
    uint32_t delay_ms = 0;    // 0: at once; otherwise this long after that presentation
    bool timed = false;       // written as K+Nms
    uint8_t scan = 0;         // the byte the keyboard sends
};

// Scan code (set 1, press) of a named key; 0 for an unknown name.
uint8_t keyscript_scan_code(const std::string& name);

// Parses a script; on failure answers false and says what is wrong in *error.
bool keyscript_parse(const std::string& script, std::vector<KeyEvent>& events, std::string* error);
