// The mouse as the keys the program reads (the window's and the web page's translator).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "frontends/common/mouse.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Feeds MouseKeys movements, clicks and notches at chosen times and compares the exact bytes it
// appends to out. Dragging yields arrow bytes at once, while wheel notches and right clicks wait
// inside the object until refresh reports a presentation. State carries from step to step, so the
// order of calls matters, and out is cleared between checks so that each sees only new bytes. A
// release code is the press code with bit 7 set: 0x4D becomes 0xCD.
const Bytes RIGHT_DOWN = {0xE0, 0x4D}, RIGHT_UP = {0xE0, 0xCD}, LEFT_DOWN = {0xE0, 0x4B}, LEFT_UP = {0xE0, 0xCB};
const Bytes UP_DOWN = {0xE0, 0x48}, UP_UP = {0xE0, 0xC8}, DOWN_DOWN = {0xE0, 0x50}, DOWN_UP = {0xE0, 0xD0};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(MouseKeys, DraggingHoldsTheArrowsWhileThePointerMovesThatWay) {
    MouseKeys mouse;
    Bytes out;
    mouse.motion(50, 50, 0, out);
    EXPECT_EQ(out, Bytes{}) << "no button: no keys";

    mouse.button(MouseButton::left, true, out);
    // One pixel short of the threshold presses nothing, but the distance is kept, so the single
    // pixel that follows completes it.
    mouse.motion(MOUSE_DEAD_ZONE_PX - 1, 1, 10, out);
    EXPECT_EQ(out, Bytes{}) << "within the dead zone";
    mouse.motion(1, 0, 20, out);
    EXPECT_EQ(out, RIGHT_DOWN);
    out.clear();
    mouse.motion(3, 0, 30, out);
    mouse.refresh(false, 30 + MOUSE_STOP_MS - 1, out);
    EXPECT_EQ(out, Bytes{}) << "still moving that way: Right stays down";
    mouse.motion(-2, 0, 40, out);
    EXPECT_EQ(out, RIGHT_UP) << "reversing lets go at once";
    out.clear();
    mouse.motion(-2, 0, 50, out);
    EXPECT_EQ(out, LEFT_DOWN) << "and the dead zone counts afresh the other way";
    out.clear();
    mouse.refresh(true, 50 + MOUSE_STOP_MS, out);
    EXPECT_EQ(out, LEFT_UP) << "stopped";
    out.clear();

    // Both axes at once, then the button let go.
    mouse.motion(0, -MOUSE_DEAD_ZONE_PX, 200, out);
    // A full dead zone the other way releases Up and presses Down in one call; the bytes for x
    // precede those for y.
    mouse.motion(MOUSE_DEAD_ZONE_PX, MOUSE_DEAD_ZONE_PX, 210, out);
    EXPECT_EQ(out, join({UP_DOWN, RIGHT_DOWN, UP_UP, DOWN_DOWN}));
    out.clear();
    mouse.motion(0, 1, 220, out);
    mouse.button(MouseButton::left, false, out);
    EXPECT_EQ(out, join({RIGHT_UP, DOWN_UP}));
    out.clear();
    mouse.motion(20, 20, 230, out);
    EXPECT_EQ(out, Bytes{});
}

// Each notch holds its key for exactly one presentation; W goes down at a presentation and
// up at the next refresh, presented or not.
TEST(MouseKeys, WheelNotchesAndTheRightButtonLastOnePass) {
    MouseKeys mouse;
    Bytes out;
    mouse.wheel(2);
    // Notches queue in order instead of cancelling out: 2 and then -1 give Space, Space, V.
    mouse.wheel(-1);
    mouse.refresh(false, 0, out);
    EXPECT_EQ(out, Bytes{}) << "nothing between presentations";
    mouse.refresh(true, 1, out);
    EXPECT_EQ(out, Bytes{0x39});
    out.clear();
    mouse.refresh(true, 2, out);
    // The release comes before the next press, so two equal notches read as two strokes.
    EXPECT_EQ(out, (Bytes{0xB9, 0x39}));
    out.clear();
    mouse.refresh(true, 3, out);
    EXPECT_EQ(out, (Bytes{0xB9, 0x2F}));
    out.clear();
    mouse.refresh(true, 4, out);
    EXPECT_EQ(out, Bytes{0xAF});
    out.clear();
    mouse.refresh(true, 5, out);
    EXPECT_EQ(out, Bytes{});

    mouse.button(MouseButton::right, true, out);
    mouse.button(MouseButton::right, false, out);
    // The click is already over before any presentation, yet W is still owed one press.
    mouse.refresh(false, 6, out);
    EXPECT_EQ(out, Bytes{});
    mouse.refresh(true, 7, out);
    EXPECT_EQ(out, Bytes{0x11});
    out.clear();
    mouse.refresh(false, 8, out);
    EXPECT_EQ(out, Bytes{0x91}) << "the loop waits for W's release without presenting";
    out.clear();

    // Everything the mouse holds goes up; waiting notches and clicks are forgotten.
    mouse.wheel(1);
    mouse.refresh(true, 9, out);
    mouse.wheel(3);
    mouse.button(MouseButton::right, true, out);
    mouse.button(MouseButton::left, true, out);
    mouse.motion(MOUSE_DEAD_ZONE_PX, 0, 10, out);
    out.clear();
    mouse.release_all(out);
    // W was only waiting, not down, so no 0x91 appears.
    EXPECT_EQ(out, join({RIGHT_UP, {0xB9}}));
    out.clear();
    mouse.refresh(true, 11, out);
    // The left button is forgotten too, so this motion presses nothing.
    mouse.motion(MOUSE_DEAD_ZONE_PX, 0, 12, out);
    EXPECT_EQ(out, Bytes{});
}

}  // namespace
