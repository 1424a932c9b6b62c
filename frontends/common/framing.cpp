// Framing for pictures taken without a person: the model's extent as the program reads it,
// and the zoom keys that bring the first camera to the distance wanted.
#include "frontends/common/framing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The loader's reading of the file, kept in step with it: lines of at most 999 characters
// (a longer one reads as several), CRLF read as LF, blank lines skipped, the object line's
// three words, the vertex lines' three numbers, and the end of the file ending the objects.
constexpr int LINE_SIZE = 1000;
constexpr int64_t MAX_VERTICES = 15000;
constexpr int32_t COORD_LIMIT = FRAMING_EYE_LIMIT / 2;   // the loader's coordinate bound

bool read_line(FILE* file, char* line) {
    for (;;) {
        if (std::fgets(line, LINE_SIZE, file) == nullptr) return false;
        size_t length = std::strlen(line);
        if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
            line[length - 2] = '\n';
            line[length - 1] = '\0';
        }
        if (line[0] != '\n') return true;
    }
}

int64_t count_of(const char* word) { return std::strtoll(word, nullptr, 10); }

// trunc(scale * value) as the loader stores it; false where the loader refuses the value.
bool stored_coordinate(float scale, float value, int32_t& stored) {
    double product = double(scale) * double(value);
    if (!(product > -2147483649.0 && product < 2147483648.0)) return false;
    stored = int32_t(product);
    return stored <= COORD_LIMIT && stored >= -COORD_LIMIT;
}

}  // namespace

bool framing_measure(const std::string& path, float scale, ModelExtent& extent, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
    if (!file) return fail("cannot be opened");
    extent = ModelExtent{};
    std::vector<int32_t> points;
    char line[LINE_SIZE];
    char name[LINE_SIZE], vertex_word[LINE_SIZE], polygon_word[LINE_SIZE];
    while (read_line(file.get(), line)) {
        if (std::sscanf(line, "%999s %999s %999s", name, vertex_word, polygon_word) < 3) {
            return fail("an object line without three words");
        }
        int64_t vertex_count = count_of(vertex_word), polygon_count = count_of(polygon_word);
        if (vertex_count < 0 || polygon_count < 0) return fail("a negative count");
        if (int64_t(extent.vertices) + vertex_count > MAX_VERTICES) return fail("too many vertices");
        for (int64_t j = 0; j < vertex_count; j++) {
            float a, b, c;
            if (!read_line(file.get(), line) || std::sscanf(line, "%f %f %f", &a, &b, &c) < 3) {
                return fail("a vertex line missing or without three numbers");
            }
            // The file's (a, b, c) is stored as (a, -c, b).
            int32_t x, y, z;
            if (!stored_coordinate(scale, a, x) || !stored_coordinate(scale, c, y) || !stored_coordinate(scale, b, z)) {
                return fail("a coordinate beyond the program's range");
            }
            for (int32_t v : {x, -y, z}) {
                points.push_back(v);
                int32_t magnitude = v < 0 ? -v : v;
                if (magnitude > extent.radius) extent.radius = magnitude;
            }
        }
        for (int64_t j = 0; j < polygon_count; j++) {
            if (!read_line(file.get(), line)) return fail("the file ends inside the polygon lines");
        }
        extent.vertices += uint32_t(vertex_count);
        extent.polygons += uint32_t(polygon_count);
        if (std::feof(file.get())) break;
    }
    // The program centres the bounding box's midpoint, per axis rounded toward zero.
    if (extent.vertices == 0) return true;
    int32_t low[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, high[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < points.size(); i++) {
        low[i % 3] = std::min(low[i % 3], points[i]);
        high[i % 3] = std::max(high[i % 3], points[i]);
    }
    int32_t middle[3];
    for (int axis = 0; axis < 3; axis++) middle[axis] = (low[axis] + high[axis]) / 2;
    double farthest = 0.0;
    for (size_t i = 0; i < points.size(); i++) points[i] -= middle[i % 3];
    for (size_t i = 0; i < points.size(); i += 3) {
        double dx = points[i], dy = points[i + 1], dz = points[i + 2];
        farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
    }
    extent.sphere = std::sqrt(farthest);
    extent.centred = std::move(points);
    return true;
}

double framing_view_distance(const ModelExtent& extent, double fill, int side) {
    if (extent.centred.empty() || !(fill > 0.0) || side <= 0) return 0.0;
    // The first camera: the eye at d (sin p, 0, cos p), the screen's right axis (0, 1, 0), its
    // down axis (cos p, 0, -sin p), the depth of a point d - (its part along the eye's
    // direction); the offset from the centre is 256 * (right or down) / depth.
    const double polar = 60.0 * 3.14159265358979 / 180.0, s = std::sin(polar), c = std::cos(polar);
    const double reach = fill * side / 2.0;
    auto fits = [&](double d) {
        for (size_t i = 0; i < extent.centred.size(); i += 3) {
            double x = extent.centred[i], y = extent.centred[i + 1], z = extent.centred[i + 2];
            double depth = d - (x * s + z * c);
            if (depth <= 1.0) return false;
            if (256.0 * std::abs(y) > reach * depth || 256.0 * std::abs(x * c - z * s) > reach * depth) return false;
        }
        return true;
    };
    // The sphere's distance always fits; halve the interval below it 40 times.
    double low = 0.0, high = std::max(1.0, framing_distance(extent.sphere, fill, side)) * 1.01;
    for (int step = 0; step < 40; step++) {
        double middle = (low + high) / 2.0;
        (fits(middle) ? high : low) = middle;
    }
    return high;
}

double framing_distance(double sphere, double fill, int side) {
    if (!(sphere > 0.0) || !(fill > 0.0) || side <= 0) return 0.0;
    double ratio = 512.0 / (fill * side);   // sqrt(d^2 - r^2) / r, from 256 r / sqrt(..) = fill * side / 2
    return sphere * std::sqrt(1.0 + ratio * ratio);
}

ZoomPlan framing_zoom(int32_t start, int32_t dmi, double wanted) {
    auto held = [](int64_t distance) {
        return int32_t(std::max<int64_t>(-FRAMING_EYE_LIMIT, std::min<int64_t>(FRAMING_EYE_LIMIT, distance)));
    };
    ZoomPlan best;
    best.distance = start;
    // Better: reaching `wanted` at a nearer distance; short of it, a farther one; then fewer frames.
    auto better = [&](int32_t distance, int frames, const ZoomPlan& than) {
        bool reaches = distance >= wanted, other_reaches = than.distance >= wanted;
        if (reaches != other_reaches) return reaches;
        if (distance != than.distance) return reaches ? distance < than.distance : distance > than.distance;
        return frames < than.frames;
    };
    for (ZoomPlan::Key key : {ZoomPlan::SPACE, ZoomPlan::V}) {
        int32_t distance = start;
        // Each frame moves the distance by |dmi| >= 1 until it stops, within +-FRAMING_EYE_LIMIT.
        for (int frames = 1; frames <= 4 * FRAMING_EYE_LIMIT + 4; frames++) {
            int32_t next = distance;
            if (key == ZoomPlan::SPACE && int64_t(distance) > 2 * int64_t(dmi)) next = held(int64_t(distance) - dmi);
            if (key == ZoomPlan::V) next = held(int64_t(distance) + dmi);
            if (next == distance) break;
            distance = next;
            if (better(distance, frames, best)) best = {key, frames, distance};
        }
    }
    return best;
}

double framing_scale_factor(double distance) {
    // Room for the last step (a hundredth of the radius, under half a hundredth of the
    // distance) and the truncation of the scaled coordinates.
    const double reach = 0.97 * FRAMING_EYE_LIMIT;
    return distance > reach ? reach / distance : 1.0;
}

std::string framing_scale_text(double value, float* as_read) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    if (as_read) *as_read = float(std::atof(text));
    return text;
}
