// Wireframe view (placeholder).
#include "render/render.h"
void drawwirepolys() {}
void mvgaline(long, long, long, long, char) {}
void code(long, long, char*) {}
