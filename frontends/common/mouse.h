// The mouse and touch as the keys the program reads, sent as a PC keyboard would send them
// (scan codes of set 1, the arrows behind 0xE0). The program only knows keys, so a gesture
// becomes a number of the program's frames with a key held, worked out from the program's own
// steps. Plain logic: events in, scan bytes out; the front end calls frame() at every
// presentation of the program (while it waits in its retrace) and refresh() at every refresh
// of the display.
//
//   Left drag: turns the camera by an angle proportional to the distance the pointer moved
//   (turn_degrees_per_px, on the screen, whatever the window's size or mode): Right or Left
//   held for as many frames as that angle takes at `dth` degrees a frame, Down or Up likewise
//   at `dphi` for vertical motion. What a whole frame cannot make is kept for later motion.
//   Wheel: each notch away from the user moves the camera closer by zoom_step of its distance,
//   each notch towards the user back out by as much (a notch in and one out cancel); fractions
//   of a notch (touchpads) add up. Space or V is held for the frames that `dmi` needs, counted
//   from the distance the loop started at and the zoom frames sent since: the key steps the
//   person typed are not seen.
//   Pinch: zoom_px_per_notch pixels of change in the fingers' distance make a notch.
//   Right button (and the page's Wireframe button): W goes down at a presentation and up at
//   the next refresh of the display, so the loop sees it held (it waits for the release
//   without presenting) and toggles once.
//   end_run (the page's End button): Escape goes down at a presentation and stays down until
//   release_all (the program leaves graphics).
//
// Frames still owed to a gesture are its backlog: while there is one, the front end may let the
// program run several frames for one refresh and show the last, so the model keeps up with the
// hand and stops within a refresh of the pointer stopping.
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/common/options.h"

constexpr double MOUSE_TURN_DEGREES_PER_PX = 0.5;
constexpr double MOUSE_ZOOM_STEP = 0.10;           // of the distance, per notch
constexpr double MOUSE_PINCH_PX_PER_NOTCH = 40;
// At most this many degrees of turning wait on each axis; a flick beyond it turns no further,
// so the camera never spins on long after the hand.
constexpr double MOUSE_TURN_BACKLOG_MAX_DEGREES = 720;
// The loop holds the distance within this (the program's PLG_EYE_LIMIT: change them together);
// the mouse counts its zoom frames as the loop applies them, and takes no step past it.
constexpr int32_t MOUSE_DISTANCE_MAX = 8192;

enum class MouseButton { left, right, other };

// The program's steps as its render loop starts: degrees per frame under the arrows, the
// distance step under Space and V, and the distance it starts at.
struct ProgramSteps {
    int32_t dth = 0;
    int32_t dphi = 0;
    int32_t dmi = 0;
    int32_t start_distance = 0;
};

struct MouseSettings {
    double turn_degrees_per_px = MOUSE_TURN_DEGREES_PER_PX;
    double zoom_step = MOUSE_ZOOM_STEP;
};

// The option rows of the window and the page: --drag-degrees DEG (more than 0, at most 90) and
// --zoom-step PERCENT (more than 0, at most 50), decimals allowed.
std::vector<Option> mouse_options(MouseSettings& settings);

class MouseKeys {
public:
    using Bytes = std::vector<uint8_t>;

    explicit MouseKeys(MouseSettings settings = {}) : settings_(settings) {}

    // The render loop has started with these steps; gestures before it are ignored. Starts
    // the distance count afresh.
    void loop_started(ProgramSteps steps);

    void button(MouseButton which, bool pressed);
    // Pointer motion in screen pixels, while the left button is down.
    void motion(double dx, double dy);
    // Notches: positive away from the user (zoom in); fractions add up.
    void wheel(double notches);
    // Two fingers moved apart (positive) or together by `px`.
    void pinch(double px);
    // W for one pass of the loop, as the right button gives it.
    void toggle_wireframe();
    // Escape until release_all.
    void end_run();

    // At each presentation of the program, while it waits in its retrace: the keys for its
    // next pass.
    void frame(Bytes& out);
    // At each refresh of the display: W, held since a presentation, goes up.
    void refresh(Bytes& out);
    // Frames are owed to a gesture that the program can run now.
    bool backlog() const;

    // Every key the mouse holds goes up, and waiting gestures are forgotten (focus lost, the
    // window closing, a mode change).
    void release_all(Bytes& out);

    // The distance the camera is at by the count of zoom frames (for tests and diagnostics).
    int32_t distance() const { return distance_; }

private:
    struct Axis {
        double backlog_degrees = 0;   // turning still owed: positive Right or Down
        int held = 0;                 // -1, 0, +1: the key down now
    };
    void turn(Axis& axis, int32_t step, uint8_t negative_key, uint8_t positive_key, Bytes& out);
    void hold(uint8_t& held, uint8_t wanted, Bytes& out);
    int zoom_direction() const;   // -1 Space, +1 V, 0 neither
    bool turn_owed(const Axis& axis, int32_t step) const;

    MouseSettings settings_;
    ProgramSteps steps_;
    bool started_ = false;
    bool dragging_ = false;
    Axis horizontal_, vertical_;
    int32_t distance_ = 0;        // the program's distance by the zoom frames sent
    double target_ = 0;           // the distance the wheel asks for
    uint8_t zoom_held_ = 0;       // Space or V down now, 0 for none
    bool toggle_waiting_ = false; // a W waits for the next presentation
    bool toggle_held_ = false;    // W is down
    bool toggle_fresh_ = false;   // ...since a presentation after the last refresh
    bool end_waiting_ = false;    // Escape waits for the next presentation
    bool end_held_ = false;       // Escape is down
};
