// The attached front end and the devices' calls into it.
#include "platform/surroundings.h"

namespace {
// Borrowed, not owned: nothing here deletes it, so the object must outlive its attachment. While
// it is null the hook calls below do nothing.
Surroundings* attached_front_end = nullptr;
}  // namespace

void surroundings_attach(Surroundings* surroundings) { attached_front_end = surroundings; }

Surroundings* surroundings_attached() { return attached_front_end; }

void surroundings_retrace() {
    if (attached_front_end) attached_front_end->retrace();
}

void surroundings_video_mode_changed(int width, int height) {
    if (attached_front_end) attached_front_end->video_mode_changed(width, height);
}

void surroundings_interrupt_vector_set(int vector) {
    if (attached_front_end) attached_front_end->interrupt_vector_set(vector);
}

// Reached from the exit handler that machine_run registers, so a front end still attached then
// must not have been destroyed.
void surroundings_program_ending(int status) {
    if (attached_front_end) attached_front_end->program_ending(status);
}
