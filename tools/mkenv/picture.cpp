// The default environment: a chrome ball reflecting a blue sky, a bright haze at the horizon,
// warm ground below and a sun at the upper left.
#include "tools/mkenv/mkenv.h"

#include <algorithm>
#include <cmath>

namespace {

using Colour = Rgb;

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smoothstep(double edge0, double edge1, double x) {
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

constexpr double TILT = 0.12;   // radians the camera looks down: the horizon sits below the middle
// The outline is drawn at this fraction of the ball's radius. A true mirror ball squeezes the
// whole scene behind it into a thin ring at its outline, which would put hard steps between
// neighbouring texels there; a ball seen slightly larger than the disc keeps the map smooth.
constexpr double OUTLINE = 0.88;
constexpr Colour ZENITH = {0.16, 0.33, 0.72};
constexpr Colour SKY_LOW = {0.62, 0.78, 0.94};
constexpr Colour HAZE = {0.93, 0.95, 0.97};
constexpr Colour GROUND_NEAR = {0.66, 0.58, 0.48};
constexpr Colour GROUND_FAR = {0.24, 0.20, 0.17};
constexpr Colour SUN = {1.0, 0.98, 0.92};

// The colour seen on the ball at screen position (x right, y down), both -1 to 1 across its
// outline. Positions outside the outline repeat the outline's colour along their radius.
Colour ball_colour(double x, double y) {
    double d2 = x * x + y * y;
    if (d2 > 1.0) {
        double d = std::sqrt(d2);
        x /= d;
        y /= d;
        d2 = 1.0;
    }
    x *= OUTLINE;
    y *= OUTLINE;
    const double z = std::sqrt(std::max(0.0, 1.0 - d2 * OUTLINE * OUTLINE));   // toward the viewer
    // The view ray (0, 0, -1) reflected in the outward normal (x, y, z).
    const double rx = 2 * z * x, ry = 2 * z * y, rz = 2 * z * z - 1;
    // Height of the reflected ray above the horizon, for a camera tilted down by TILT.
    const double e = -ry * std::cos(TILT) + rz * std::sin(TILT);

    Colour sky = mix(SKY_LOW, ZENITH, std::pow(std::clamp(e, 0.0, 1.0), 0.7));
    sky = mix(HAZE, sky, smoothstep(0.0, 0.18, e));
    Colour ground = mix(GROUND_NEAR, GROUND_FAR, std::pow(std::clamp(-e, 0.0, 1.0), 0.6));
    Colour c = mix(ground, sky, smoothstep(-0.07, 0.07, e));

    // The sun, up and to the left, slightly in front of the ball: a hot spot and a soft glow.
    const double lx = -0.48, ly = -0.56, lz = 0.67;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double s = std::max(0.0, (rx * lx + ry * ly + rz * lz) / ll);
    const double hot = std::pow(s, 60.0) * 1.5 + std::pow(s, 8.0) * 0.35;
    c = mix(c, SUN, std::min(1.0, hot));

    // A little darker toward the outline, where a polished ball turns away.
    const double rim = 0.78 + 0.22 * std::sqrt(z);
    return {c.r * rim, c.g * rim, c.b * rim};
}

uint8_t to_byte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

RgbImage sphere_picture(SphereShade shade) {
    RgbImage picture;
    picture.width = picture.height = MAP_SIDE;
    picture.rgb.resize(size_t(MAP_SIDE) * MAP_SIDE * 3);
    constexpr int SUB = 4;   // samples per texel side, for a smooth outline and highlights
    for (int row = 0; row < MAP_SIDE; row++) {
        for (int column = 0; column < MAP_SIDE; column++) {
            Colour sum = {0, 0, 0};
            for (int j = 0; j < SUB; j++) {
                for (int i = 0; i < SUB; i++) {
                    double dc = (i + 0.5) / SUB - 0.5, dr = (j + 0.5) / SUB - 0.5;
                    Colour c = shade(shown_x(column + dc), shown_y(row + dr));
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            }
            uint8_t* texel = &picture.rgb[(size_t(row) * MAP_SIDE + size_t(column)) * 3];
            texel[0] = to_byte(sum.r / (SUB * SUB));
            texel[1] = to_byte(sum.g / (SUB * SUB));
            texel[2] = to_byte(sum.b / (SUB * SUB));
        }
    }
    return picture;
}

RgbImage default_picture() { return sphere_picture(ball_colour); }
