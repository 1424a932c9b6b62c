// Mouse events to scan codes of set 1.
#include "frontends/common/mouse.h"

namespace {

// Turns drags, wheel notches and right clicks into key presses and releases appended to the
// caller's byte list. Motion sends its arrow keys at once, while notches and right clicks only
// wait until a refresh that showed a new frame sends them. Each key held down is remembered, so
// that its release can be sent later by a reversal, a refresh, a button release or the final
// release of everything.
constexpr uint8_t KEY_UP = 0x48, KEY_LEFT = 0x4B, KEY_RIGHT = 0x4D, KEY_DOWN = 0x50;   // behind 0xE0
constexpr uint8_t KEY_SPACE = 0x39, KEY_V = 0x2F, KEY_W = 0x11;
constexpr uint8_t SCAN_PREFIX = 0xE0, SCAN_RELEASE = 0x80;

bool is_arrow(uint8_t key) { return key == KEY_UP || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_DOWN; }

void send(uint8_t key, bool pressed, MouseKeys::Bytes& out) {
    if (is_arrow(key)) out.push_back(SCAN_PREFIX);
    out.push_back(pressed ? key : uint8_t(key | SCAN_RELEASE));
}

}  // namespace

void MouseKeys::button(MouseButton which, bool pressed, Bytes& out) {
    if (which == MouseButton::left) {
        dragging_ = pressed;
        if (!pressed) {
            stop(horizontal_, KEY_LEFT, KEY_RIGHT, out);
            stop(vertical_, KEY_UP, KEY_DOWN, out);
        }
    } else if (which == MouseButton::right && pressed && !toggle_held_) {
        // Clicks made before the next new frame merge into one, and a click while W is down is
        // dropped.
        toggle_waiting_ = true;
    }
}

void MouseKeys::motion(int dx, int dy, uint32_t now_ms, Bytes& out) {
    if (!dragging_) return;
    if (dx != 0) move(horizontal_, dx, KEY_LEFT, KEY_RIGHT, now_ms, out);
    if (dy != 0) move(vertical_, dy, KEY_UP, KEY_DOWN, now_ms, out);
}

// Motion adds up until it reaches the dead zone: with a limit of 4, steps of 3 and 2 make 5 and
// press the key at the second step.
void MouseKeys::move(Axis& axis, int delta, uint8_t negative_key, uint8_t positive_key, uint32_t now_ms, Bytes& out) {
    int direction = delta > 0 ? 1 : -1;
    // Updated even when the key is already down, since refresh measures the pause from here.
    axis.last_ms = now_ms;
    if (axis.held == direction) return;
    if (axis.held != 0) stop(axis, negative_key, positive_key, out);   // reversed
    // Motion gathered the other way is discarded, so the dead zone is counted from the turning
    // point.
    if ((axis.moved > 0 ? 1 : -1) != direction) axis.moved = 0;
    axis.moved += delta;
    if (axis.moved * direction < MOUSE_DEAD_ZONE_PX) return;
    axis.held = direction;
    axis.moved = 0;
    send(direction > 0 ? positive_key : negative_key, true, out);
}

void MouseKeys::stop(Axis& axis, uint8_t negative_key, uint8_t positive_key, Bytes& out) {
    if (axis.held != 0) send(axis.held > 0 ? positive_key : negative_key, false, out);
    axis.held = 0;
    axis.moved = 0;
}

void MouseKeys::wheel(int notches) {
    for (int i = 0; i < (notches > 0 ? notches : -notches); i++) {
        if (int(notches_.size()) >= MOUSE_WHEEL_QUEUE) return;
        notches_.push_back(notches > 0 ? 1 : -1);
    }
}

void MouseKeys::refresh(bool presented, uint32_t now_ms, Bytes& out) {
    for (Axis* axis : {&horizontal_, &vertical_}) {
        // Unsigned subtraction stays right when the millisecond counter wraps. A pause also clears
        // motion still short of the dead zone.
        if (now_ms - axis->last_ms < MOUSE_STOP_MS) continue;
        if (axis == &horizontal_) stop(horizontal_, KEY_LEFT, KEY_RIGHT, out);
        else stop(vertical_, KEY_UP, KEY_DOWN, out);
    }
    bool toggle_just_pressed = false;
    if (presented) {
        // The old key goes up before the next notch is sent, so two notches the same way reach the
        // program as two separate presses.
        if (wheel_held_ != 0) send(wheel_held_, false, out);
        wheel_held_ = 0;
        if (!notches_.empty()) {
            wheel_held_ = notches_.front() > 0 ? KEY_SPACE : KEY_V;
            notches_.erase(notches_.begin());
            send(wheel_held_, true, out);
        }
        if (toggle_waiting_ && !toggle_held_) {
            toggle_waiting_ = false;
            toggle_held_ = true;
            toggle_just_pressed = true;
            send(KEY_W, true, out);
        }
    }
    // The flag keeps W down through the call that pressed it; the next refresh releases it, with
    // or without a new frame.
    if (toggle_held_ && !toggle_just_pressed) {
        toggle_held_ = false;
        send(KEY_W, false, out);
    }
}

// Sends releases only for keys that are down, so a second call adds no bytes. Motion is then
// ignored until the left button is pressed again.
void MouseKeys::release_all(Bytes& out) {
    stop(horizontal_, KEY_LEFT, KEY_RIGHT, out);
    stop(vertical_, KEY_UP, KEY_DOWN, out);
    dragging_ = false;
    if (wheel_held_ != 0) send(wheel_held_, false, out);
    wheel_held_ = 0;
    notches_.clear();
    toggle_waiting_ = false;
    if (toggle_held_) send(KEY_W, false, out);
    toggle_held_ = false;
}
