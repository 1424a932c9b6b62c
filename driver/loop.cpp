// Main loop (placeholder).
#include "driver/driver.h"
int32_t topy, bottomy, oldtopy, oldbottomy;
int32_t readtime() { return 0; }
int32_t main_loop() { return 0; }
