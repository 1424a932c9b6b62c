// Projection and culling shared by both views (placeholder).
#include "render/render.h"
void project_vertices(bool) {}
bool triangle_drawn(uint32_t) { return false; }
