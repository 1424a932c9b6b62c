// Framing for pictures taken without a person (thumbnails, turntables, glintorb-headless
// --fit): how far the program's own zoom keys must move its first camera so that the model's
// bounding sphere fills a share of the frame's shorter side, and the scale argument a model
// needs when that distance lies beyond the program's largest camera distance.
//
// Everything here is worked out from the PLG file the program gets, the way the program
// itself works it out: the stored (scaled, truncated) coordinates, the radius (the largest
// stored magnitude), the start distance 3 * radius / 2, the step radius / 100 + 1 and the
// loop's rules for Space and V. Nothing of the program changes; the keys do the framing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's largest camera distance: the loop holds |mi| within it (scene.h's
// PLG_EYE_LIMIT; a test holds the two equal).
constexpr int32_t FRAMING_EYE_LIMIT = 8192;
// The program's smallest frame side: 320 x 200 has 200 rows. The scale is chosen so that the
// model fits in every mode.
constexpr int FRAMING_SMALLEST_SIDE = 200;
// The share of the frame's shorter side the bounding sphere fills by default, in percent.
constexpr int FRAMING_DEFAULT_FILL = 85;

// How glintorb-headless --fit ends a run on a model without polygons ("NAME has no polygon
// to draw", status 1), which the tools look for to say so of the file they were given.
constexpr char FRAMING_NO_POLYGON[] = "has no polygon to draw";

// What framing needs of a model, read as the program's loader reads the file.
struct ModelExtent {
    uint32_t vertices = 0;
    uint32_t polygons = 0;       // polygon lines: each gives the store at least one triangle
    int32_t radius = 0;          // the largest |stored coordinate|, before centering
    double sphere = 0.0;         // the bounding sphere about the centre the program centres on
    std::vector<int32_t> centred;   // x, y, z of every vertex as the program centres them
};

// Reads the PLG file `path` with the program's `scale` (its fifth argument, 1 without one).
// False with the reason in *error when the file cannot be opened or read as the loader would
// (the program then reports it itself).
bool framing_measure(const std::string& path, float scale, ModelExtent& extent, std::string* error);

// The camera distance at which a sphere of radius `sphere` about the view's centre fills
// `fill` (0 to 1) of a frame side of `side` pixels, with the program's focal length of 256
// pixels: its silhouette's radius is 256 * sphere / sqrt(d^2 - sphere^2).
double framing_distance(double sphere, double fill, int side);

// The camera distance at which the model, seen from the program's first camera (azimuth 0,
// polar angle 60), lies within the centre square of `fill` times `side` pixels: a tighter
// frame than the sphere's for a picture of that one view (thumbnails). Worked out in floating
// point; the program's tables round the view by well under the margin.
double framing_view_distance(const ModelExtent& extent, double fill, int side);

// One of the program's zoom keys held for a number of frames.
struct ZoomPlan {
    enum Key { NONE, SPACE, V } key = NONE;
    int frames = 0;
    int32_t distance = 0;   // the camera distance after them
};

// The key and frame count that bring the start distance `start` (3 * radius / 2) with the
// step `dmi` to the nearest distance at or beyond `wanted` that the loop's rules reach (the
// farthest reachable one when none is that far). Exactly the loop's arithmetic: Space only
// while mi > 2 * dmi, both held within +-FRAMING_EYE_LIMIT.
ZoomPlan framing_zoom(int32_t start, int32_t dmi, double wanted);

// The scale factor, at most 1, that brings a model whose sphere needs `distance` (in the
// smallest frame) within the largest camera distance, with room for one step; 1 when it fits.
double framing_scale_factor(double distance);

// `value` as the text of the program's scale argument, and that text read back as the program
// reads it (atof, then float), so that measuring and drawing use one float.
std::string framing_scale_text(double value, float* as_read);
