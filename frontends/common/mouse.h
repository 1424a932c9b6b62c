// The mouse as the keys the program reads, sent as a PC keyboard would send them (scan codes
// of set 1, the arrows behind 0xE0): dragging with the left button holds the arrow keys,
// the wheel taps Space and V, the right button taps W. Plain logic: events in, scan bytes out.
//
//   Left drag: horizontal motion holds Right (to the right) or Left, vertical motion Down
//   (downward) or Up, each once the pointer has moved MOUSE_DEAD_ZONE_PX that way, and for as
//   long as it keeps moving that way: the key goes up when the motion reverses, when it stops
//   for MOUSE_STOP_MS, or when the button is let go.
//   Wheel: each notch away from the user holds Space (zoom in), each notch towards the user
//   V (zoom out), for exactly one presentation: pressed as a frame is shown, released as the
//   next one is, so the loop moves the camera by one step per notch.
//   Right button: W goes down as a frame is shown and up at the next refresh of the display,
//   so the loop sees it held (it waits for the release without presenting) and toggles once.
#pragma once

#include <cstdint>
#include <vector>

constexpr int MOUSE_DEAD_ZONE_PX = 4;
constexpr uint32_t MOUSE_STOP_MS = 100;
constexpr int MOUSE_WHEEL_QUEUE = 32;   // notches waiting beyond this are dropped

enum class MouseButton { left, right, other };

class MouseKeys {
public:
    using Bytes = std::vector<uint8_t>;

    void button(MouseButton which, bool pressed, Bytes& out);
    // Relative motion in window pixels at time `now_ms`.
    void motion(int dx, int dy, uint32_t now_ms, Bytes& out);
    // Notches: positive away from the user.
    void wheel(int notches);
    // Once per refresh of the display; `presented` when it showed a new frame of the program.
    void refresh(bool presented, uint32_t now_ms, Bytes& out);
    // Every key the mouse holds goes up, and waiting notches and clicks are forgotten (focus
    // lost, the window closing, a mode change).
    void release_all(Bytes& out);

private:
    struct Axis {
        int held = 0;              // -1, 0, +1: the direction whose key is down
        int moved = 0;             // motion towards the dead zone while no key is down
        uint32_t last_ms = 0;      // last motion along this axis
    };
    void move(Axis& axis, int delta, uint8_t negative_key, uint8_t positive_key, uint32_t now_ms, Bytes& out);
    void stop(Axis& axis, uint8_t negative_key, uint8_t positive_key, Bytes& out);

    bool dragging_ = false;
    Axis horizontal_, vertical_;
    std::vector<int> notches_;     // +1 Space, -1 V, oldest first
    uint8_t wheel_held_ = 0;       // the zoom key down now, 0 for none
    bool toggle_waiting_ = false;  // a right click waits for the next frame
    bool toggle_held_ = false;     // W is down
};
