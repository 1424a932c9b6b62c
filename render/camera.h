// The camera's place on its sphere around the model (view.cpp): start-up gives it its first
// values, the loop moves it under the keys, setup_view turns it into the view matrix. Apart
// from render.h so that a front end may read the distance the loop starts at (the mouse's
// zoom counts from it) without seeing the rest of the renderer.
#pragma once

#include <cstdint>

extern int32_t th;      // azimuth, degrees; written by start-up and the loop
extern int32_t phi;     // polar angle from +z, degrees; written by start-up and the loop
extern int32_t mi;      // eye distance, model units; written by start-up and the loop
