// The bundled looks: each a sphere lit and shaded by a small formula of its own, drawn as the
// screen shows it and stored turned, like every map picture here.
#include <algorithm>
#include <cmath>

#include "tools/mkenv/mkenv.h"

namespace {

using Colour = Rgb;

Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }

Colour mix(Colour a, Colour b, double t) { return a + (b + a * -1.0) * t; }

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A direction in screen terms: x right, y down, z toward the viewer.
struct Direction {
    double x, y, z;
};

double dot(Direction a, Direction b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Direction unit(double x, double y, double z) {
    const double l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l};
}

// The point of the sphere at screen position (x, y), -1 to 1 across its outline: its outward
// normal, and the view ray reflected in it. Positions outside the outline repeat the
// outline's normal along their radius, so the texels no normal reaches blend in.
struct SpherePoint {
    Direction normal;
    Direction reflected;
};

SpherePoint sphere_point(double x, double y) {
    double d2 = x * x + y * y;
    if (d2 > 1.0) {
        const double d = std::sqrt(d2);
        x /= d;
        y /= d;
        d2 = 1.0;
    }
    const double z = std::sqrt(std::max(0.0, 1.0 - d2));
    return {{x, y, z}, {2 * z * x, 2 * z * y, 2 * z * z - 1}};
}

// The key light of every lit look, up and to the left in front of the sphere, and a weaker
// fill from the right.
const Direction KEY = unit(-0.5, -0.6, 0.62);
const Direction FILL = unit(0.7, 0.1, 0.7);

double lambert(Direction n, Direction l) { return std::max(0.0, dot(n, l)); }

// A highlight of the given sharpness where the reflected view ray meets the light.
double highlight(const SpherePoint& p, Direction l, double sharpness) {
    return std::pow(std::max(0.0, dot(p.reflected, l)), sharpness);
}

// How much a surface turns away from the viewer: 0 facing, 1 at the outline.
double grazing(const SpherePoint& p) { return 1.0 - p.normal.z; }

// A flat rectangular light facing the sphere from direction `d`, with its sides along `right`
// (at right angles to d) and d x right: how much of it the ray r sees, softened at the edges.
// half_w and half_h are the tangents of its half-widths.
double soft_box(Direction r, Direction d, Direction right, double half_w, double half_h) {
    const double w = dot(r, d);
    if (w <= 0.05) return 0.0;
    const Direction up = {d.y * right.z - d.z * right.y, d.z * right.x - d.x * right.z,
                          d.x * right.y - d.y * right.x};
    const double u = std::abs(dot(r, right) / w) / half_w, v = std::abs(dot(r, up) / w) / half_h;
    return (1 - smoothstep(0.8, 1.0, u)) * (1 - smoothstep(0.8, 1.0, v));
}

// A dark room with two soft boxes, a large one at the upper left and a tall narrow one at the
// right, over a faint floor: the studio reflection, in a neutral steel.
Colour studio(double x, double y) {
    const SpherePoint p = sphere_point(x * 0.9, y * 0.9);
    const Direction r = p.reflected;
    Colour c = mix(Colour{0.07, 0.07, 0.08}, Colour{0.18, 0.18, 0.19}, smoothstep(-0.3, 0.7, -r.y));
    c = mix(c, Colour{0.30, 0.29, 0.27}, smoothstep(0.2, 0.6, r.y) * 0.8);   // the floor
    const Direction key_box = unit(-0.55, -0.55, 0.63);
    const Direction strip_box = unit(0.95, -0.05, -0.3);
    const double key = soft_box(r, key_box, unit(0.75, 0, 0.65), 0.8, 0.6);
    const double strip = soft_box(r, strip_box, unit(0, 1, 0), 0.9, 0.16);
    c = mix(c, Colour{0.98, 0.98, 1.0}, key);
    c = mix(c, Colour{0.80, 0.84, 0.90}, strip * 0.9);
    return c;
}

// Polished gold: a warm sky above and dark ground below, tinted by the metal, brighter
// toward the outline where metals reflect more, with a pale hot spot.
Colour gold(double x, double y) {
    const SpherePoint p = sphere_point(x * 0.92, y * 0.92);
    const Direction r = p.reflected;
    const Colour metal = {1.0, 0.74, 0.30};
    const double up = -r.y;
    double env = mix(Colour{0.10, 0, 0}, Colour{0.95, 0, 0}, smoothstep(-0.35, 0.5, up)).r;
    env = env * (0.75 + 0.25 * std::cos(3.0 * r.x));   // soft banding around the horizon
    Colour c = metal * (0.18 + 0.82 * env);
    c = mix(c, Colour{1.0, 0.93, 0.70}, 0.25 * std::pow(grazing(p), 2.0));
    c = mix(c, Colour{1.0, 0.97, 0.85}, std::min(1.0, 1.2 * highlight(p, KEY, 40.0)));
    return c;
}

// Red clay: matte, a broad key light, a cool fill and a little ambient; no shine.
Colour clay(double x, double y) {
    const SpherePoint p = sphere_point(x, y);
    const Colour base = {0.70, 0.30, 0.22};
    const double key = lambert(p.normal, KEY);
    const double fill = lambert(p.normal, FILL) * 0.25;
    Colour c = base * (0.24 + 0.85 * key) + Colour{0.10, 0.12, 0.16} * fill;
    return c + Colour{0.06, 0.05, 0.05} * highlight(p, KEY, 6.0);
}

// Jade: light that wraps round the shadow side as in a translucent stone, a deep green
// core, a bright rim and a small sharp highlight.
Colour jade(double x, double y) {
    const SpherePoint p = sphere_point(x, y);
    const double wrap = std::max(0.0, (dot(p.normal, KEY) + 0.5) / 1.5);
    Colour c = mix(Colour{0.02, 0.18, 0.10}, Colour{0.32, 0.72, 0.48}, wrap);
    c = mix(c, Colour{0.75, 1.0, 0.85}, std::pow(grazing(p), 3.0) * 0.85);
    c = mix(c, Colour{1.0, 1.0, 1.0}, std::min(1.0, highlight(p, KEY, 90.0) * 1.4));
    return c;
}

// Pearl: soft white with a sheen that turns from pink to blue toward the outline.
Colour pearl(double x, double y) {
    const SpherePoint p = sphere_point(x, y);
    const double light = 0.45 + 0.55 * std::max(0.0, (dot(p.normal, KEY) + 0.3) / 1.3);
    Colour c = Colour{0.90, 0.88, 0.86} * light;
    const double g = grazing(p);
    const Colour sheen = mix(Colour{1.0, 0.78, 0.86}, Colour{0.62, 0.78, 1.0}, smoothstep(0.2, 0.8, g));
    c = mix(c, sheen * (0.6 + 0.4 * light), smoothstep(0.05, 0.6, g) * 0.55);
    return c + Colour{1, 1, 1} * (0.35 * highlight(p, KEY, 14.0));
}

// A cartoon shade: three flat bands of the key light, edges softened only by sampling.
Colour toon(double x, double y) {
    const SpherePoint p = sphere_point(x, y);
    const double l = dot(p.normal, unit(-0.35, -0.45, 0.82));
    const Colour base = {0.32, 0.58, 0.95};
    if (l > 0.8) return base * 1.0;
    if (l > 0.35) return base * 0.62;
    return base * 0.30;
}

// The normal's direction as colour: red for right, green for up, blue toward the viewer.
// Useful to read a model's shape.
Colour normal_colour(double x, double y) {
    const SpherePoint p = sphere_point(x, y);
    return {0.5 + 0.5 * p.normal.x, 0.5 - 0.5 * p.normal.y, 0.5 + 0.5 * p.normal.z};
}

struct LookEntry {
    Look look;
    SphereShade shade;   // null: the default chrome picture
};

const LookEntry LOOKS[] = {
    {{"chrome", "a polished chrome ball under a blue sky (the default map)"}, nullptr},
    {{"studio", "studio chrome: a dark room with two soft boxes"}, studio},
    {{"gold", "polished gold with a warm sky"}, gold},
    {{"clay", "matte red clay under a broad key light"}, clay},
    {{"jade", "green jade with light wrapping round and a bright rim"}, jade},
    {{"pearl", "soft white pearl with a pink-to-blue sheen"}, pearl},
    {{"toon", "three flat bands of a cartoon shade"}, toon},
    {{"normal", "the normal's direction as colour (red right, green up, blue toward you)"}, normal_colour},
};

}  // namespace

std::vector<Look> looks() {
    std::vector<Look> all;
    for (const LookEntry& e : LOOKS) all.push_back(e.look);
    return all;
}

bool look_picture(const std::string& name, RgbImage& picture) {
    for (const LookEntry& e : LOOKS) {
        if (name != e.look.name) continue;
        picture = e.shade ? sphere_picture(e.shade) : default_picture();
        return true;
    }
    return false;
}
