// The vector span writer for targets without one: never ready, so never called.
#include "render/vector_span.h"

bool span_vector_ready() { return false; }

void span_vector(unsigned char*, int64_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
