// Tables and camera (placeholder).
#include "render/render.h"
int32_t *msin, *mcos; int32_t th, phi, mi;
int32_t matrix00, matrix01, matrix02, matrix10, matrix11, matrix12, matrix20, matrix21, matrix22, matrix32;
int32_t eye_x, eye_y, eye_z;
void buildmysins() {}
void setup_view() {}
void rotate_katheta() {}
