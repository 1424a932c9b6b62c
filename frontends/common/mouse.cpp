// Mouse and touch gestures to scan codes of set 1, by the program's own steps.
#include "frontends/common/mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace {

constexpr uint8_t KEY_UP = 0x48, KEY_LEFT = 0x4B, KEY_RIGHT = 0x4D, KEY_DOWN = 0x50;   // behind 0xE0
constexpr uint8_t KEY_ESCAPE = 0x01, KEY_SPACE = 0x39, KEY_V = 0x2F, KEY_W = 0x11;
constexpr uint8_t SCAN_PREFIX = 0xE0, SCAN_RELEASE = 0x80;

// A turning step as the loop applies it: one beyond a whole turn acts as its remainder.
int32_t turn_step(int32_t step) { return step > 360 || step < -360 ? step % 360 : step; }

// The distance after a step, as the loop holds it.
int32_t held_distance(int64_t distance) {
    return int32_t(std::clamp<int64_t>(distance, -MOUSE_DISTANCE_MAX, MOUSE_DISTANCE_MAX));
}

bool is_arrow(uint8_t key) { return key == KEY_UP || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_DOWN; }

void send(uint8_t key, bool pressed, MouseKeys::Bytes& out) {
    if (is_arrow(key)) out.push_back(SCAN_PREFIX);
    out.push_back(pressed ? key : uint8_t(key | SCAN_RELEASE));
}

}  // namespace

namespace {

// A decimal number above 0 and up to `high`, written as digits with at most one point.
bool mouse_decimal(const std::string& text, double high, double& value) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text == ".") {
        return false;
    }
    double n = std::strtod(text.c_str(), nullptr);
    if (!(n > 0 && n <= high)) return false;
    value = n;
    return true;
}

}  // namespace

std::vector<Option> mouse_options(MouseSettings& settings) {
    return {
        {{"--drag-degrees"}, "DEG",
         "degrees the camera turns for each pixel a drag moves on the screen\n(default 0.5)",
         [&settings](const std::string& text) {
             return mouse_decimal(text, 90, settings.turn_degrees_per_px)
                        ? std::string()
                        : std::string("--drag-degrees takes a number of degrees above 0, at most 90");
         }},
        {{"--zoom-step"}, "PERCENT",
         "percent of the distance one wheel notch (or 40 px of pinch) moves the\ncamera (default 10)",
         [&settings](const std::string& text) {
             double percent = 0;
             if (!mouse_decimal(text, 50, percent)) return std::string("--zoom-step takes a percentage above 0, at most 50");
             settings.zoom_step = percent / 100;
             return std::string();
         }},
    };
}

void MouseKeys::loop_started(ProgramSteps steps) {
    steps_ = steps;
    started_ = true;
    distance_ = steps.start_distance;
    target_ = distance_;
    horizontal_.backlog_degrees = vertical_.backlog_degrees = 0;
}

void MouseKeys::button(MouseButton which, bool pressed) {
    if (which == MouseButton::left) dragging_ = pressed;
    else if (which == MouseButton::right && pressed) toggle_wireframe();
}

void MouseKeys::motion(double dx, double dy) {
    if (!dragging_ || !started_) return;
    for (auto [axis, px] : {std::pair{&horizontal_, dx}, std::pair{&vertical_, dy}}) {
        axis->backlog_degrees = std::clamp(axis->backlog_degrees + px * settings_.turn_degrees_per_px,
                                           -MOUSE_TURN_BACKLOG_MAX_DEGREES, MOUSE_TURN_BACKLOG_MAX_DEGREES);
    }
}

void MouseKeys::wheel(double notches) {
    if (!started_ || !std::isfinite(notches)) return;
    // Never out past the loop's limit, nor, from a start beyond it, past the start.
    double farthest = std::max<double>(MOUSE_DISTANCE_MAX, distance_);
    target_ = std::clamp(target_ * std::pow(1.0 - settings_.zoom_step, notches), 0.0, farthest);
}

void MouseKeys::pinch(double px) { wheel(px / MOUSE_PINCH_PX_PER_NOTCH); }

void MouseKeys::toggle_wireframe() {
    if (started_ && !toggle_held_) toggle_waiting_ = true;
}

void MouseKeys::end_run() {
    if (started_) end_waiting_ = true;
}

bool MouseKeys::turn_owed(const Axis& axis, int32_t step) const {
    double size = std::abs(double(turn_step(step)));
    return size > 0 && std::abs(axis.backlog_degrees) > size / 2;
}

// A whole frame's step is taken while more than half of one is owed, so what is left never
// exceeds half a step either way and the axis cannot swing back and forth.
void MouseKeys::turn(Axis& axis, int32_t step, uint8_t negative_key, uint8_t positive_key, Bytes& out) {
    int wanted = 0;
    if (turn_owed(axis, step)) wanted = axis.backlog_degrees > 0 ? 1 : -1;
    axis.backlog_degrees -= wanted * std::abs(double(turn_step(step)));
    uint8_t held = axis.held > 0 ? positive_key : axis.held < 0 ? negative_key : 0;
    hold(held, wanted > 0 ? positive_key : wanted < 0 ? negative_key : 0, out);
    axis.held = wanted;
}

void MouseKeys::hold(uint8_t& held, uint8_t wanted, Bytes& out) {
    if (held == wanted) return;
    if (held != 0) send(held, false, out);
    if (wanted != 0) send(wanted, true, out);
    held = wanted;
}

// Which key takes the distance nearer the wheel's target in the next pass: Space moves it by
// -dmi while it exceeds 2 * dmi (the loop's own limit), V by +dmi, both held within
// MOUSE_DISTANCE_MAX as the loop holds them; a step is taken while more than half of it is
// owed, and the mouse takes the camera no nearer than 1.
int MouseKeys::zoom_direction() const {
    if (!started_ || steps_.dmi == 0) return 0;
    double gap = target_ - distance_;
    if (std::abs(gap) <= std::abs(double(steps_.dmi)) / 2) return 0;
    int32_t space = distance_ > int64_t(2) * steps_.dmi ? held_distance(int64_t(distance_) - steps_.dmi) : distance_;
    int32_t v = held_distance(int64_t(distance_) + steps_.dmi);
    for (auto [after, direction] : {std::pair{space, -1}, std::pair{v, 1}}) {
        if (after != distance_ && (after > distance_) == (gap > 0) && after >= 1) return direction;
    }
    return 0;
}

void MouseKeys::frame(Bytes& out) {
    if (!started_) return;
    turn(horizontal_, steps_.dth, KEY_LEFT, KEY_RIGHT, out);
    turn(vertical_, steps_.dphi, KEY_UP, KEY_DOWN, out);

    int zoom = zoom_direction();
    // A target the keys cannot reach (the loop's limit, the mouse's bounds) is given up, so
    // that the next notch the other way counts from where the camera is.
    if (zoom == 0 && std::abs(target_ - distance_) > std::abs(double(steps_.dmi)) / 2) target_ = distance_;
    hold(zoom_held_, zoom < 0 ? KEY_SPACE : zoom > 0 ? KEY_V : 0, out);
    if (zoom < 0) distance_ = held_distance(int64_t(distance_) - steps_.dmi);
    if (zoom > 0) distance_ = held_distance(int64_t(distance_) + steps_.dmi);

    if (toggle_waiting_ && !toggle_held_) {
        toggle_waiting_ = false;
        toggle_held_ = true;
        toggle_fresh_ = true;
        send(KEY_W, true, out);
    }
    if (end_waiting_ && !end_held_) {
        end_waiting_ = false;
        end_held_ = true;
        send(KEY_ESCAPE, true, out);
    }
}

// W stays down over one whole refresh after the presentation that pressed it: the loop is
// past its key tests by then and waits in its W loop.
void MouseKeys::refresh(Bytes& out) {
    if (!toggle_held_) return;
    if (toggle_fresh_) {
        toggle_fresh_ = false;
        return;
    }
    toggle_held_ = false;
    send(KEY_W, false, out);
}

bool MouseKeys::backlog() const {
    if (!started_ || toggle_held_ || end_held_) return false;
    return turn_owed(horizontal_, steps_.dth) || turn_owed(vertical_, steps_.dphi) || zoom_direction() != 0;
}

void MouseKeys::release_all(Bytes& out) {
    uint8_t none = 0;
    for (auto [axis, negative_key, positive_key] :
         {std::tuple{&horizontal_, KEY_LEFT, KEY_RIGHT}, std::tuple{&vertical_, KEY_UP, KEY_DOWN}}) {
        uint8_t held = axis->held > 0 ? positive_key : axis->held < 0 ? negative_key : 0;
        hold(held, none, out);
        axis->held = 0;
        axis->backlog_degrees = 0;
    }
    hold(zoom_held_, none, out);
    target_ = distance_;
    dragging_ = false;
    toggle_waiting_ = end_waiting_ = false;
    if (toggle_held_) send(KEY_W, false, out);
    if (end_held_) send(KEY_ESCAPE, false, out);
    toggle_held_ = toggle_fresh_ = end_held_ = false;
}
