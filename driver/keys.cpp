// Keyboard handler (placeholder).
#include "driver/driver.h"
std::atomic<unsigned char> ispr_esc, ispr_w, ispr_v, ispr_space, ispr_up, ispr_left, ispr_right, ispr_down;
void new9() {}
void SmartKeys() {}
void OldKeys() {}
