// The window's keys and mouse to the keyboard controller.
#include "frontends/window/input.h"

#include "frontends/common/console_prompt.h"
#include "frontends/window/scancodes.h"
#include "platform/conio.h"
#include "platform/keyboard.h"
#include "platform/video.h"

void WindowInput::key(const SDL_KeyboardEvent& event) {
    SDL_Scancode scancode = event.keysym.scancode;
    // Letters by the layout's character, so the key labelled W toggles the wireframe.
    if (event.type == SDL_KEYDOWN) {
        Set1Key code = set1_key_by_label(set1_key(scancode), uint32_t(event.keysym.sym));
        if (code.code == 0) return;
        send(held_.emplace(scancode, code).first->second, true);
        return;
    }
    // Only keys whose press went to the PC are released to it, as the key they went as;
    // Escape stays held once the window has been closed.
    auto it = held_.find(scancode);
    if (it == held_.end()) return;
    if (escape_latched_ && scancode == SDL_SCANCODE_ESCAPE) return;
    send(it->second, false);
    held_.erase(it);
}

void WindowInput::mouse_button(const SDL_MouseButtonEvent& event, bool graphics) {
    bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
    if (graphics) {
        MouseButton which = event.button == SDL_BUTTON_LEFT    ? MouseButton::left
                            : event.button == SDL_BUTTON_RIGHT ? MouseButton::right
                                                               : MouseButton::other;
        mouse_.button(which, pressed);
    } else if (pressed && event.button == SDL_BUTTON_LEFT) {
        text_click(event.x, event.y);
    }
}

// Notches with their fractions, a touchpad's small steps included.
void WindowInput::mouse_wheel(const SDL_MouseWheelEvent& event) {
    float notches = event.preciseY;
    mouse_.wheel(event.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
}

// The loop's steps first, once it has started.
void WindowInput::frame() {
    ProgramSteps steps;
    if (surroundings_.take_steps(steps)) mouse_.loop_started(steps);
    MouseKeys::Bytes bytes;
    mouse_.frame(bytes);
    send_bytes(bytes);
}

void WindowInput::refresh() {
    MouseKeys::Bytes bytes;
    mouse_.refresh(bytes);
    send_bytes(bytes);
}

void WindowInput::mode_changed() {
    held_.clear();
    escape_latched_ = false;
    MouseKeys::Bytes bytes;
    mouse_.release_all(bytes);
    send_bytes(bytes);
}

void WindowInput::release_held(bool keep_escape) {
    for (auto it = held_.begin(); it != held_.end();) {
        if (keep_escape && it->first == SDL_SCANCODE_ESCAPE) {
            ++it;
            continue;
        }
        send(it->second, false);
        it = held_.erase(it);
    }
    MouseKeys::Bytes bytes;
    mouse_.release_all(bytes);
    send_bytes(bytes);
}

void WindowInput::hold_escape() {
    release_held(true);
    Set1Key escape = set1_key(SDL_SCANCODE_ESCAPE);
    if (held_.emplace(SDL_SCANCODE_ESCAPE, escape).second) send(escape, true);
    escape_latched_ = true;
}

// A click on the text screen answers a wait for a key: a mode's digit on its menu line, Enter
// anywhere else. The key goes through the keyboard as a typed key would.
void WindowInput::text_click(int x, int y) {
    TextScreen screen;
    double row = 0;
    if (!window_.picture_fraction(x, y, nullptr, &row) || !video_text_screen(screen)) return;
    Set1Key key = console_click_key(screen, console_wait_of(screen, console_key_awaited()), int(row * VIDEO_TEXT_ROWS));
    send(key, true);
    send(key, false);
}

void WindowInput::send(Set1Key key, bool pressed) {
    uint8_t bytes[2];
    int count = set1_bytes(key, pressed, bytes);
    for (int i = 0; i < count; i++) kbc_send_scan(bytes[i]);
}

void WindowInput::send_bytes(const MouseKeys::Bytes& bytes) {
    for (uint8_t byte : bytes) kbc_send_scan(byte);
}
