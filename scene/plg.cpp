// The PLG loader: object lines, vertex lines and polygon lines into the scene store.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/limits.h"
#include "scene/scene.h"

namespace {

// One read takes at most LINE_SIZE - 1 characters, line feed included; the rest of a longer
// line comes with the next read as a line of its own.
constexpr int LINE_SIZE = 1000;
// An object-line word must fit in WORD_SIZE - 1 characters (the name buffers of the format).
constexpr size_t WORD_SIZE = 100;

// Turns a carriage return right before the line feed into part of the line ending, as the
// text-mode reads of DOS did, so that CRLF files read exactly like LF files (a CRLF blank line
// is blank).
void strip_carriage_return(char* line) {
    size_t length = std::strlen(line);
    if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
        line[length - 2] = '\n';
        line[length - 1] = '\0';
    }
}

// Reads the next line that is not blank (blank: its first character is the line feed).
// Answers false when the file ends first.
bool read_line(FILE* file, char* line) {
    for (;;) {
        if (std::fgets(line, LINE_SIZE, file) == nullptr) return false;
        strip_carriage_return(line);
        if (line[0] != '\n') return true;
    }
}

// The leading decimal integer of `text`, as atoi reads it (0 when there is none). Values
// beyond 32 bits, where atoi has no defined result, are held at the ends of the range; the
// loader's range checks then refuse them.
int32_t plg_atoi(const char* text) {
    return hold_int32(std::strtoll(text, nullptr, 10));
}

// The next token of a polygon line. Only spaces and tabs separate tokens: the line feed stays
// attached to the last token (alone, it is a token of its own, worth 0). nullptr when the line
// has no more tokens.
const char* next_token(char*& cursor) {
    while (*cursor == ' ' || *cursor == '\t') cursor++;
    if (*cursor == '\0') return nullptr;
    const char* token = cursor;
    while (*cursor != '\0' && *cursor != ' ' && *cursor != '\t') cursor++;
    if (*cursor != '\0') *cursor++ = '\0';
    return token;
}

// trunc(scal * value) into `stored`. The product of the two floats is exact in double. Refuses
// a product that is not a number or leaves the 32-bit range, and a result beyond the
// coordinate bound the renderer relies on.
int scale_coordinate(float value, int32_t& stored) {
    double product = double(scal) * double(value);
    if (!(product > -2147483649.0 && product < 2147483648.0)) return PLG_COORD_RANGE;
    stored = int32_t(product);
    if (stored > PLG_COORD_LIMIT || stored < -PLG_COORD_LIMIT) return PLG_COORD_TOO_LARGE;
    return 0;
}

bool same_point(int32_t a, int32_t b) {
    return vertex[3 * a] == vertex[3 * b] && vertex[3 * a + 1] == vertex[3 * b + 1] &&
           vertex[3 * a + 2] == vertex[3 * b + 2];
}

// Where the loader stands in the file: the numbers of vertices and triangles stored for the
// objects before the current one.
struct PlgPosition {
    int32_t vertex_offset = 0;
    int32_t triangle_offset = 0;
};

// Reads one object's vertex lines into vertex numbers vertex_offset onward.
int read_vertices(FILE* file, char* line, const PlgPosition& at, int32_t vertex_count) {
    for (int32_t j = 0; j < vertex_count; j++) {
        if (!read_line(file, line)) return PLG_VERTICES_ENDED;
        float a, b, c;
        if (std::sscanf(line, "%f %f %f", &a, &b, &c) < 3) return PLG_VERTEX_NUMBERS;
        // The file's (a, b, c) becomes (x, y, z) = (a, -c, b); y is negated after truncation.
        int32_t x, y, z;
        int refused = scale_coordinate(a, x);
        if (refused == 0) refused = scale_coordinate(c, y);
        if (refused == 0) refused = scale_coordinate(b, z);
        if (refused != 0) return refused;
        y = -y;
        int32_t* stored = vertex + 3 * (at.vertex_offset + j);
        for (int axis = 0; axis < 3; axis++) {
            stored[axis] = axis == 0 ? x : axis == 1 ? y : z;
            int32_t magnitude = stored[axis] < 0 ? -stored[axis] : stored[axis];
            if (magnitude > radius) radius = magnitude;
        }
    }
    return 0;
}

// Stores triangle number `number` with three global vertex numbers, if the store has room.
int store_triangle(int64_t number, int32_t p, int32_t q, int32_t r) {
    if (number >= MAXPOLYS) return PLG_TOO_MANY_TRIANGLES;
    wpoly[3 * number] = p;
    wpoly[3 * number + 1] = q;
    wpoly[3 * number + 2] = r;
    return 0;
}

// Reads the vertex index token into a global vertex number, refusing an index that is missing
// or lies outside the object.
int read_index(char*& cursor, const PlgPosition& at, int32_t vertex_count, int32_t& global) {
    const char* token = next_token(cursor);
    if (token == nullptr) return PLG_NO_INDEX;
    int32_t index = plg_atoi(token);
    if (index < 0 || index >= vertex_count) return PLG_INDEX_OUTSIDE;
    global = at.vertex_offset + index;
    return 0;
}

// Reads one object's polygon lines into triangles from triangle_offset onward; `extra` counts
// the second triangles of split quads.
int read_polygons(FILE* file, char* line, const PlgPosition& at, int32_t vertex_count,
                  int32_t polygon_count, int32_t& extra) {
    extra = 0;
    for (int32_t j = 0; j < polygon_count; j++) {
        if (!read_line(file, line)) return PLG_POLYGONS_ENDED;
        char* cursor = line;
        if (next_token(cursor) == nullptr) return PLG_NO_COLOUR;   // the colour, unused
        const char* count_token = next_token(cursor);
        if (count_token == nullptr) return PLG_NO_CORNER_COUNT;
        int32_t corners = plg_atoi(count_token);
        if (corners > 4) return PLG_TOO_MANY_CORNERS;

        int32_t p, q, r;
        int refused = read_index(cursor, at, vertex_count, p);
        if (refused == 0) refused = read_index(cursor, at, vertex_count, q);
        if (refused == 0) refused = read_index(cursor, at, vertex_count, r);
        if (refused == 0) refused = store_triangle(int64_t(at.triangle_offset) + j + extra, p, q, r);
        if (refused != 0) return refused;
        // Every count but 4 (0, 1, 2 and negative counts too) makes this one triangle.
        if (corners != 4) continue;

        int32_t s;
        refused = read_index(cursor, at, vertex_count, s);
        if (refused != 0) return refused;
        // A fourth corner at the same stored point as another corner adds nothing; the test
        // compares the truncated coordinates, not the indices.
        if (same_point(s, p) || same_point(s, q) || same_point(s, r)) continue;
        extra++;
        refused = store_triangle(int64_t(at.triangle_offset) + j + extra, p, r, s);
        if (refused != 0) return refused;
    }
    return 0;
}

}  // namespace

int load_plg(FILE* file) {
    radius = 0;
    Numb = 0;
    totalvertex = 0;
    PlgPosition at;
    char line[LINE_SIZE];
    // The object-line words: a line holds at most LINE_SIZE - 1 characters, so any word fits
    // here and the length rule can be checked after the scan.
    char name[LINE_SIZE], vertex_word[LINE_SIZE], polygon_word[LINE_SIZE];

    while (read_line(file, line)) {
        if (std::sscanf(line, "%999s %999s %999s", name, vertex_word, polygon_word) < 3) {
            return PLG_NO_OBJECT_LINE;
        }
        if (std::strlen(name) >= WORD_SIZE || std::strlen(vertex_word) >= WORD_SIZE ||
            std::strlen(polygon_word) >= WORD_SIZE) {
            return PLG_WORD_TOO_LONG;
        }
        int32_t vertex_count = plg_atoi(vertex_word);
        int32_t polygon_count = plg_atoi(polygon_word);
        std::printf("Reading %s with %d vertexes and %d polygons...\n", name, vertex_count,
                    polygon_count);
        if (vertex_count < 0 || polygon_count < 0) return PLG_NEGATIVE_COUNT;
        if (int64_t(at.vertex_offset) + vertex_count > MAXVERTICES) return PLG_TOO_MANY_VERTICES;

        int refused = read_vertices(file, line, at, vertex_count);
        if (refused != 0) return refused;
        int32_t extra = 0;
        refused = read_polygons(file, line, at, vertex_count, polygon_count, extra);
        if (refused != 0) return refused;

        at.vertex_offset += vertex_count;
        totalvertex += uint32_t(vertex_count);
        at.triangle_offset += polygon_count + extra;
        Numb += uint32_t(polygon_count + extra);
        // The last read reached the end of the file: no further object is looked for.
        if (std::feof(file)) break;
    }
    std::fclose(file);
    return 0;
}

const char* plg_error_line(int code) {
    static_assert(PLG_COORD_LIMIT == 4096 && MAXVERTICES == 15000 && MAXPOLYS == 15000,
                  "the refusal lines below name these numbers: change them together");
    switch (code) {
    case PLG_NO_OBJECT_LINE: return "I didn't find the format: object_name #vertices #polys.";
    case PLG_VERTICES_ENDED: return "I didn't find the correct number of vertices.";
    case PLG_VERTEX_NUMBERS: return "There was a vertex line without three numbers.";
    case PLG_POLYGONS_ENDED: return "I didn't find the correct number of polygons.";
    case PLG_NO_COLOUR:
    case PLG_NO_CORNER_COUNT:
    case PLG_NO_INDEX: return "I didn't find the correct polygon line format.";
    case PLG_TOO_MANY_CORNERS: return "This version only supports 3 and 4 point polygons.";
    case PLG_TOO_MANY_VERTICES: return "This version only supports 15000 vertices.";
    case PLG_TOO_MANY_TRIANGLES: return "This version only supports 15000 triangles.";
    case PLG_NEGATIVE_COUNT: return "I found a negative number of vertices or polygons.";
    case PLG_INDEX_OUTSIDE: return "I found a polygon with a vertex outside its object.";
    case PLG_COORD_RANGE:
        return "There was a vertex coordinate that is not a number or does not fit in 32 bits.";
    case PLG_COORD_TOO_LARGE:
        return "There was a vertex coordinate beyond 4096 after scaling; try a smaller scale.";
    case PLG_WORD_TOO_LONG: return "I found an object line word longer than 99 characters.";
    default: return nullptr;
    }
}
