// Solid view (placeholder).
#include "render/render.h"
void drawpolys() {}
int sort_function(const void*, const void*) { return 0; }
