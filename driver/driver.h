// The application driver: start-up, the main loop, the keyboard state handler and shutdown.
//
// Owns `main`'s globals below. Written by start-up (vazedav.cpp), the loop (loop.cpp), the
// draw routines (the dirty band) and the keyboard handler (the key flags, keys.cpp).
#pragma once

#include <atomic>
#include <cstdint>

#include "display/limits.h"

class VESAKit;

// ---- Start-up's globals (vazedav.cpp) -------------------------------------------------------
extern VESAKit* screen;        // the one display kit; created at start-up, destroyed at shutdown
extern int32_t offst[FRAME_MAX_ROWS];  // byte offset of each frame-buffer row: r * Width below Height
extern int32_t MAXX;           // last column of the frame: Width - 1
extern int32_t MAXY;           // last row of the frame: Height - 1
extern unsigned char* w_screen;  // the kit's frame buffer; read by the loop and the filler
extern int32_t dth;            // azimuth step, degrees per frame (Left, Right)
extern int32_t dphi;           // polar-angle step, degrees per frame (Up, Down)
extern int32_t dmi;            // distance step per frame (Space, V)
extern unsigned char wire;     // 0: solid view; otherwise the wireframe view

// ---- The dirty band (loop.cpp); widened by the filler and the line drawer ------------------
// Inclusive row ranges of this frame's and the previous frame's drawing. The empty band is
// top = Height, bottom = 0.
extern int32_t topy, bottomy;
extern int32_t oldtopy, oldbottomy;

// ---- The key flags (keys.cpp) ---------------------------------------------------------------
// 1 while the key is held. Written only by the keyboard interrupt handler `new9`, read by the
// loop afresh at every test (atomic bytes: the W wait depends on seeing the handler's 0).
extern std::atomic<unsigned char> ispr_esc, ispr_w, ispr_v, ispr_space;
extern std::atomic<unsigned char> ispr_up, ispr_left, ispr_right, ispr_down;

// The program's entry: the DOS program's main, run by a front end on the emulated PC.
int glintorb_main(int argc, char** argv);

// Start-up's steps that the benchmarks and the tests repeat on a staged machine (vazedav.cpp).
// fit_frame_to_screen: the globals derived from the kit in `screen`: offst, MAXX, MAXY,
// w_screen and the filler's limits and row table (initgour).
void fit_frame_to_screen();
// prepare_model: after a successful load, centres the model, builds the sine and cosine
// tables, forms the normals (waiting for a key after the non-colorable count, if any) and the
// triangle centres, printing "Centering objects...", "Fixing sin and cos tables...", "Fixing
// normals of polygon vectors...", "Fixing centers..." before each and "Fixing colors..." last.
void prepare_model();

// The BIOS tick count: INT 0x1A, AH = 0; CX * 65536 + DX. About 18.2 per second.
int32_t readtime();

// Runs passes until Escape is held; returns the number of frames drawn.
int32_t main_loop();

// The keyboard interrupt handler and its installation (keys.cpp).
void new9();
void SmartKeys();
void OldKeys();
