// glintorb-mkenv's parts: pictures in the map's stored orientation, quantising, the writer.
//
// Orientation. The viewer gives a vertex the map texel (127 + a, 127 + b), where a and b are
// its normal's components along the screen's right and down axes (length 127), and the
// normals of a model that shows its front faces point into the solid. A point at the right
// edge of a sphere's outline therefore reads a column near 0, a point at its top a row near
// 254: the screen shows the map turned by 180 degrees about texel (127, 127). Every picture
// here is described as it should appear on screen and stored turned by 180 degrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int MAP_SIDE = 256;   // texels per map row and column
constexpr int MAP_CENTRE = 127; // the texel a normal pointing straight at the viewer reads

// An 8-bit RGB picture, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;   // width * height * 3
};

// The screen position that stored texel (column, row) appears at, as the outward normal's
// components along the screen's right and down axes: -1 to 1 across the sphere's outline
// (column and row 255 land just outside it, at -128/127).
inline double shown_x(double column) { return (MAP_CENTRE - column) / MAP_CENTRE; }
inline double shown_y(double row) { return (MAP_CENTRE - row) / MAP_CENTRE; }

// A colour with components from 0 to 1.
struct Rgb {
    double r, g, b;
};

// A look's shading: the colour seen at screen position (x right, y down), both -1 to 1 across
// the sphere's outline; positions outside the outline come from the corners of the map.
using SphereShade = Rgb (*)(double x, double y);

// The map picture of a sphere shaded by `shade`, 256 x 256 texels in stored orientation, each
// texel the mean of four by four samples.
RgbImage sphere_picture(SphereShade shade);

// The default map: a polished chrome ball under a sky, 256 x 256 texels, stored orientation.
RgbImage default_picture();

// The bundled looks, by name: each a sphere shaded by a formula of its own (looks.cpp).
struct Look {
    const char* name;
    const char* description;
};
std::vector<Look> looks();

// The picture of the look called `name`; false when there is none.
bool look_picture(const std::string& name, RgbImage& picture);

// Reads a PNG or JPEG file as 8-bit RGB (transparent parts over black). On failure returns
// false with the reason in *error.
bool load_image(const std::string& path, RgbImage& image, std::string* error);

// The image's centred square, resampled to 256 x 256 texels in stored orientation.
RgbImage picture_from_image(const RgbImage& image);

// Quantises a 256 x 256 picture to 255 colours of 6-bit precision, numbered from 1: colour 0,
// the screen's background, is black. Fills `rgb` (768 bytes, 8-bit components, unused
// entries black) and `indices` (65536 texels).
bool quantise(const RgbImage& picture, uint8_t* rgb, uint8_t* indices, std::string* error);

// Writes an env.map file: a header, the palette (8-bit components) and the map, in blocks of
// at most 16384 bytes, RDC-compressed where that pays and stored where it does not.
bool write_envmap(const std::string& path, const uint8_t* rgb, const uint8_t* indices,
                  std::string* error);

// Reads an env.map file as the viewer does, into the palette the viewer shows (8-bit
// components of its 6-bit DAC values) and the map.
bool read_envmap(const std::string& path, uint8_t* rgb, uint8_t* indices, std::string* error);
