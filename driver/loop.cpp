// The main loop: held keys move the camera, one frame is drawn, the rows that changed are
// presented and the rows drawn are cleared again; and readtime, the tick count around it.
#include <cstring>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "platform/dpmi.h"
#include "render/render.h"
#include "scene/scene.h"

int32_t topy = 0, bottomy = 0, oldtopy = 0, oldbottomy = 0;

namespace {

constexpr int TIME_OF_DAY_INTERRUPT = 0x1A;

// A turning step as applied to an angle. Steps within -360..360 act as they stand; a larger
// one is reduced by whole turns (C's remainder: 1000 acts as 280, -1000 as -280), which
// turns the camera to the same place. So an angle within -360..360 moves by at most 360 in
// one direction per pass, the wrap below brings it back, and the tables' -720..719 always
// hold it.
int32_t angle_step(int32_t step) {
    if (step > 360 || step < -360) return step % 360;
    return step;
}

// One correction at most per pass; -360 and 360 themselves stay.
int32_t wrap_angle(int32_t angle) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return angle;
}

// The eye distance is held within -PLG_EYE_LIMIT..PLG_EYE_LIMIT, where the view set-up's
// products (mi times two table values up to 256, and matrix32 = 512 mi) fit 32 bits. Inside
// that range Space and V act exactly by dmi; a step that would leave it stops at its end.
// The sums and Space's 2 * dmi are formed in 64 bits, so no dmi the command line accepts
// wraps them.
int32_t held_distance(int64_t distance) {
    if (distance > PLG_EYE_LIMIT) return PLG_EYE_LIMIT;
    if (distance < -PLG_EYE_LIMIT) return -PLG_EYE_LIMIT;
    return int32_t(distance);
}

}  // namespace

int32_t readtime() {
    _go32_dpmi_registers regs{};   // AH = 0: read the count; every other register 0
    _go32_dpmi_simulate_int(TIME_OF_DAY_INTERRUPT, &regs);
    return int32_t(uint32_t(regs.cx) * 65536u + regs.dx);
}

int32_t main_loop() {
    int32_t frames = 0;
    for (;;) {
        // Every flag is read afresh at each test: the keyboard interrupt writes them.
        if (ispr_esc != 0) break;

        // Space stops once mi is no longer above twice the step; V only at the distance limit.
        if (ispr_space != 0 && int64_t(mi) > 2 * int64_t(dmi)) mi = held_distance(int64_t(mi) - dmi);
        if (ispr_v != 0) mi = held_distance(int64_t(mi) + dmi);
        if (ispr_left != 0) th -= angle_step(dth);
        if (ispr_right != 0) th += angle_step(dth);
        if (ispr_up != 0) phi -= angle_step(dphi);
        if (ispr_down != 0) phi += angle_step(dphi);
        if (ispr_w != 0) {
            // Nothing is drawn until W is released; then the view toggles once.
            while (ispr_w != 0) {
            }
            wire = wire == 0 ? 1 : 0;
        }
        th = wrap_angle(th);
        phi = wrap_angle(phi);

        setup_view();
        if (wire != 0) {
            drawwirepolys();
        } else {
            rotate_katheta();
            drawpolys();
        }

        // Present the smallest band holding this frame's rows and the previous frame's (still
        // on the screen); an empty or one-row band presents the whole frame.
        int32_t top = topy < oldtopy ? topy : oldtopy;
        int32_t bottom = bottomy > oldbottomy ? bottomy : oldbottomy;
        if (top < bottom) {
            screen->VESAShowZone(top, bottom);
        } else {
            screen->VESAShowPage();
        }

        // Clear only this frame's rows: the previous band was cleared one pass ago.
        if (bottomy > topy) {
            std::memset(w_screen + offst[topy], 0, size_t(bottomy - topy + 1) * screen->Width);
        } else {
            screen->VESAClearPage();
        }

        frames++;
    }
    return frames;
}
