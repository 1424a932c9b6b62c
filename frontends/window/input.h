// The window's keyboard and mouse as the PC's keyboard: keys go by their place (letters by the
// layout's caps), the mouse and the touch screen's pointer through MouseKeys by the program's
// own steps, and a click on the text screen types the key that answers its wait. Window
// thread only; the event loop hands it the events meant for the PC.
#pragma once

#include <SDL2/SDL.h>

#include <map>

#include "frontends/common/mouse.h"
#include "frontends/common/set1_keys.h"
#include "frontends/window/surroundings.h"
#include "frontends/window/window.h"

class WindowInput {
public:
    WindowInput(const MonitorWindow& window, WindowSurroundings& surroundings, MouseSettings mouse)
        : window_(window), surroundings_(surroundings), mouse_(mouse) {}

    // A key of the PC went down or up (the window's own keys, F12, F9 and Alt+Enter, are the
    // event loop's). Auto-repeat arrives as further presses of what the first press sent.
    void key(const SDL_KeyboardEvent& event);

    // The mouse in graphics modes: a left drag turns, the wheel zooms, the right button toggles
    // the wireframe. In text mode a left click answers a wait for a key.
    void mouse_motion(const SDL_MouseMotionEvent& event) { mouse_.motion(event.xrel, event.yrel); }
    void mouse_button(const SDL_MouseButtonEvent& event, bool graphics);
    void mouse_wheel(const SDL_MouseWheelEvent& event);
    // The pointer left the window: a drag under way ends.
    void pointer_left() { mouse_.button(MouseButton::left, false); }

    // At a presentation of the program in a graphics mode, while it waits in its retrace: the
    // mouse's keys for its next pass. Whether a gesture still owes frames.
    void frame();
    bool backlog() const { return mouse_.backlog(); }
    // At each refresh in a graphics mode.
    void refresh();

    // A new mode: the keys held are forgotten (the program reads them afresh) and the mouse
    // lets go of its own.
    void mode_changed();
    // Every key held goes up, the mouse's too; Escape stays down with `keep_escape`.
    void release_held(bool keep_escape);
    // Closing the window: every key goes up and Escape goes down, and stays down until the
    // program leaves graphics.
    void hold_escape();
    bool escape_latched() const { return escape_latched_; }

private:
    void send(Set1Key key, bool pressed);
    void send_bytes(const MouseKeys::Bytes& bytes);
    void text_click(int x, int y);

    const MonitorWindow& window_;
    WindowSurroundings& surroundings_;
    MouseKeys mouse_;
    std::map<SDL_Scancode, Set1Key> held_;   // keys whose press went to the PC, as what, and no release yet
    bool escape_latched_ = false;            // the window was closed: Escape is held for good
};
