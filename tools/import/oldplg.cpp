// The old-PLG dialect reader (see oldplg.h).
#include "tools/import/oldplg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <unordered_map>

namespace {

// Reads old PLG text into one Mesh. read_old_plg has scan_dialect note the dialect's marks in the
// raw bytes, then walks the lines through three states, object, vertices and polygons, moved on by
// the counts in the object line. A polygon is checked, reversed to counter-clockwise and cut by
// triangulate_polygon, and finished objects wait in a list until the whole text has passed; then
// they are joined, with vertex numbers shifted. The words that tokens returns are views into the
// text, which must outlive them.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) i++;
        size_t start = i;
        while (i < line.size() && !is_space(line[i])) i++;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A whole non-negative decimal integer below 2^31.
bool parse_count(std::string_view s, long& value) {
    // Ten digits hold the largest value allowed, 2147483647. A sign fails the digit test, so -1 is
    // refused. `value` is written even when the result is false.
    if (s.empty() || s.size() > 10) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 0x7FFFFFFF;
}

// A decimal number as C reads it, finite, with nothing after it (no hex floats).
bool parse_number(std::string_view s, float& value) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    std::string copy(s);
    char* end = nullptr;
    double v = std::strtod(copy.c_str(), &end);
    // The end test refuses leftovers such as the e of "1e". 3e38 lies just under the largest
    // float, so the conversion below stays finite.
    if (end != copy.c_str() + copy.size() || !std::isfinite(v) || std::fabs(v) > 3e38) return false;
    value = float(v);
    return true;
}

// A colour word: decimal digits, or 0x followed by hex digits.
bool is_colour(std::string_view s) {
    // A bare 0x is too short for this branch and then fails the digit test on its x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        return std::all_of(s.begin() + 2, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    }
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `word` must be given in capitals, since only the line is raised to them: #multi matches #MULTI.
// A space or the line's end must follow, so #ENDING is not #END.
bool starts_with_word(std::string_view line, std::string_view word) {
    size_t i = 0;
    while (i < line.size() && is_space(line[i])) i++;
    if (line.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); k++)
        if (std::toupper(static_cast<unsigned char>(line[i + k])) != word[k]) return false;
    size_t after = i + word.size();
    return after == line.size() || is_space(line[after]);
}

// One object as read: its vertices and triangles (counter-clockwise), numbered within it.
struct Object {
    std::string name;
    size_t first_line = 0;
    // The count from the object line, not the triangles made; it decides between versions in a
    // #MULTI block.
    long polygons = 0;
    std::vector<float> positions;
    std::vector<uint32_t> triangles;
    // Per triangle, an index into the whole mesh's colours, so unlike the vertex numbers it needs
    // no shift when objects are joined.
    std::vector<uint32_t> colour_of;
    size_t dropped = 0;
};

// The marks of the old dialects that show in the bytes and the lines.
void scan_dialect(std::string_view text, OldPlgDialect& d) {
    // The viewer reads a line of at most 999 bytes with its line feed.
    constexpr size_t LONGEST_LINE = 998;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Measured before a carriage return is taken off, since the return counts towards the
        // viewer's line: 997 characters and a return just fit.
        if (line.size() > LONGEST_LINE) d.long_lines = true;
        // A carriage return right before the line's end belongs to the line end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool only_spaces = !line.empty();
        for (char c : line) {
            if (c == '#') d.comments = true;
            else if (c == '\x1a') d.end_of_file_byte = true;
            else if (c == '\r') d.stray_carriage_return = true;
            else if (static_cast<unsigned char>(c) < 32 && c != '\t') d.control_characters = true;
            only_spaces = only_spaces && (c == ' ' || c == '\t');
        }
        if (only_spaces) d.space_lines = true;
    }
}

}  // namespace

bool OldPlgDialect::strict() const {
    return !(comments || end_of_file_byte || stray_carriage_return || control_characters || space_lines ||
             long_lines || long_words || many_corners || few_corners);
}

// Lists the marks set, joined by commas; empty when strict() is true. A new mark must be added to
// both functions.
std::string OldPlgDialect::describe() const {
    const std::pair<bool, const char*> marks[] = {
        {comments, "comments"},
        {end_of_file_byte, "a DOS end-of-file byte"},
        {stray_carriage_return, "carriage returns inside lines"},
        {control_characters, "control characters"},
        {space_lines, "lines of only spaces"},
        {long_lines, "lines longer than 998 bytes"},
        {long_words, "object-line words longer than 99 bytes"},
        {many_corners, "polygons of more than 4 corners"},
        {few_corners, "polygons of fewer than 3 corners"},
    };
    std::string out;
    for (const auto& [used, what] : marks) {
        if (!used) continue;
        if (!out.empty()) out += ", ";
        out += what;
    }
    return out;
}

// Appends n - 2 triangles for n corners, as positions in `points`, not vertex numbers of the mesh;
// the caller maps them back. It cuts ears: corners whose triangle holds no other corner.
void triangulate_polygon(const std::vector<float>& points, std::vector<uint32_t>& triangles) {
    const size_t n = points.size() / 3;
    if (n < 3) return;
    // Newell's normal gives the polygon's plane and turning sense; the polygon is cut in the
    // plane of the two other axes, oriented so that it turns counter-clockwise there.
    double nx = 0, ny = 0, nz = 0;
    // For the unit square (0,0), (1,0), (1,1), (0,1) at z = 0 this gives nz = 2, twice the area,
    // positive because it turns counter-clockwise seen from +z.
    for (size_t i = 0; i < n; i++) {
        const float* a = &points[3 * i];
        const float* b = &points[3 * ((i + 1) % n)];
        nx += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        ny += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        nz += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
    // Dropping the axis where the normal is largest keeps the projection of a sloping polygon from
    // collapsing to a line.
    int axis = std::fabs(nx) >= std::fabs(ny) && std::fabs(nx) >= std::fabs(nz) ? 0 : std::fabs(ny) >= std::fabs(nz) ? 1 : 2;
    double sign = (axis == 0 ? nx : axis == 1 ? ny : nz) < 0 ? -1 : 1;
    // The two axes follow `axis` in cyclic order, so a positive normal means counter-clockwise;
    // for a negative one, sign mirrors py. Axis 2 gives u = 0 and v = 1.
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    std::vector<double> px(n), py(n);
    for (size_t i = 0; i < n; i++) px[i] = points[3 * i + u], py[i] = sign * points[3 * i + v];
    auto area2 = [&](size_t a, size_t b, size_t c) {
        return (px[b] - px[a]) * (py[c] - py[a]) - (px[c] - px[a]) * (py[b] - py[a]);
    };
    std::vector<uint32_t> ring(n);
    for (size_t i = 0; i < n; i++) ring[i] = uint32_t(i);
    size_t guard = 0;
    // A pass removes one corner or breaks out, so at most n - 3 passes run; guard is a second
    // bound, 32 for 4 corners.
    while (ring.size() > 3 && guard < 2 * n * n) {
        bool cut = false;
        for (size_t i = 0; i < ring.size(); i++, guard++) {
            size_t m = ring.size();
            // Adding m first keeps i - 1 from wrapping below zero at i = 0.
            uint32_t a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
            if (area2(a, b, c) <= 0) continue;   // reflex or flat: not an ear
            bool empty = true;
            for (uint32_t p : ring) {
                if (p == a || p == b || p == c) continue;
                // Points on an edge count as inside, so an ear that another corner touches is
                // refused.
                if (area2(a, b, p) >= 0 && area2(b, c, p) >= 0 && area2(c, a, p) >= 0) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            triangles.insert(triangles.end(), {a, b, c});
            ring.erase(ring.begin() + long(i));
            cut = true;
            break;
        }
        if (!cut) break;   // no ear (a self-crossing or flat polygon): a fan of what is left
    }
    // With three corners left this is the last triangle; a ring of five without an ear becomes
    // three triangles around ring[0].
    for (size_t i = 1; i + 1 < ring.size(); i++) triangles.insert(triangles.end(), {ring[0], ring[i], ring[i + 1]});
}

bool read_old_plg(const std::string& text_in, Mesh& mesh, ImportStats& stats, std::string& error,
                  OldPlgDialect* dialect) {
    std::string_view text(text_in);
    OldPlgDialect marks;
    // Must see the whole text: the cut at the end-of-file byte below would hide that mark.
    scan_dialect(text, marks);
    size_t eof = text.find('\x1a');
    if (eof != std::string_view::npos) text = text.substr(0, eof);

    std::vector<Object> kept;
    std::vector<Object> group;    // the versions of a multi-resolution model
    bool in_multi = false;
    std::unordered_map<std::string, uint32_t> colour_index;

    enum class Want { Object, Vertex, Polygon } want = Want::Object;
    Object current;
    long vertices_left = 0, polygons_left = 0, vertex_count = 0;
    size_t line_no = 0, pos = 0;
    std::vector<float> corner_points;
    std::vector<uint32_t> corner_index, cut;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    // An object in a #MULTI block waits in `group` until #END. The moved-from `current` is
    // replaced by a fresh one, so nothing carries over to the next.
    auto finish_object = [&]() {
        if (in_multi) group.push_back(std::move(current));
        else kept.push_back(std::move(current));
        current = Object{};
        want = Want::Object;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        line_no++;
        // Tested before the line is cut at its hash, which would erase the directive. Where vertex
        // or polygon lines are due, the same text is an ordinary comment.
        if (want == Want::Object && starts_with_word(line, "#MULTI")) {
            if (in_multi) return fail("#MULTI inside a #MULTI block");
            in_multi = true;
            continue;
        }
        if (want == Want::Object && starts_with_word(line, "#END")) {
            if (!in_multi) return fail("#END without #MULTI");
            in_multi = false;
            if (!group.empty()) {
                // The version with the most declared polygons stays; of equals, max_element
                // returns the first. An empty block adds nothing.
                auto best = std::max_element(group.begin(), group.end(),
                                             [](const Object& a, const Object& b) { return a.polygons < b.polygons; });
                kept.push_back(std::move(*best));
                group.clear();
            }
            continue;
        }
        size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> words = tokens(line);
        if (words.empty()) continue;

        if (want == Want::Object) {
            long v, p;
            if (words.size() != 3 || !parse_count(words[1], v) || !parse_count(words[2], p))
                return fail("expected an object line: NAME VERTICES POLYGONS (do the counts above match the lines?)");
            // The viewer's object-line words hold at most 99 bytes.
            for (std::string_view w : words) marks.long_words = marks.long_words || w.size() > 99;
            current.name = std::string(words[0]);
            current.first_line = line_no;
            current.polygons = p;
            vertex_count = vertices_left = v;
            polygons_left = p;
            // A count of zero skips its state, so an object line such as "marker 0 0" is finished
            // at once.
            want = v > 0 ? Want::Vertex : p > 0 ? Want::Polygon : Want::Object;
            if (want == Want::Object) finish_object();
            continue;
        }
        if (want == Want::Vertex) {
            float xyz[3];
            if (words.size() != 3 || !parse_number(words[0], xyz[0]) || !parse_number(words[1], xyz[1]) ||
                !parse_number(words[2], xyz[2]))
                return fail("expected a vertex line of three numbers (object '" + current.name + "' has " +
                            std::to_string(vertex_count) + " vertices)");
            // Memory grows with the lines read, not with the declared count, so the limit is
            // tested here.
            if (current.positions.size() / 3 >= 20'000'000) return fail("too many vertices");
            current.positions.insert(current.positions.end(), xyz, xyz + 3);
            if (--vertices_left == 0) want = polygons_left > 0 ? Want::Polygon : Want::Object;
            if (want == Want::Object) finish_object();
            continue;
        }
        // A polygon line: colour, corner count, the corners.
        long corners;
        if (words.size() < 2 || !is_colour(words[0]) || !parse_count(words[1], corners))
            return fail("expected a polygon line: COLOUR CORNERS INDEX... (object '" + current.name + "' has " +
                        std::to_string(current.polygons) + " polygons)");
        if (long(words.size()) - 2 != corners)
            return fail("the polygon has " + std::to_string(corners) + " corners but lists " +
                        std::to_string(words.size() - 2) + " indices");
        if (size_t(corners) > OLD_PLG_MAX_CORNERS)
            return fail("a polygon of more than " + std::to_string(OLD_PLG_MAX_CORNERS) + " corners");
        corner_index.clear();
        for (long k = 0; k < corners; k++) {
            long index;
            // Numbers start at 0 within the object. All its vertices have been read by now, so an
            // index below vertex_count is in range for `positions` further down.
            if (!parse_count(words[2 + k], index) || index >= vertex_count)
                return fail("vertex index " + std::string(words[2 + k]) + " outside 0.." +
                            std::to_string(vertex_count - 1) + " of object '" + current.name + "'");
            corner_index.push_back(uint32_t(index));
        }
        marks.many_corners = marks.many_corners || corners > 4;
        // Points and lines are counted, not refused, and still use up one of the declared
        // polygons.
        if (corners < 3) {
            marks.few_corners = true;
            current.dropped++;
        } else {
            // A new word gets the next place in mesh.colours, a known one keeps its own. Words are
            // compared as text, so 0x11ff and 0x11FF are two colours.
            auto [it, added] = colour_index.try_emplace(std::string(words[0]), uint32_t(mesh.colours.size()));
            if (added) mesh.colours.emplace_back(words[0]);
            // Clockwise as listed: reversed here to counter-clockwise.
            std::reverse(corner_index.begin(), corner_index.end());
            corner_points.clear();
            for (uint32_t c : corner_index) corner_points.insert(corner_points.end(), &current.positions[3 * c], &current.positions[3 * c] + 3);
            cut.clear();
            triangulate_polygon(corner_points, cut);
            // For corners listed as 4 5 6 7, corner_index is 7 6 5 4 and a 0 in `cut` means vertex
            // 7.
            for (uint32_t c : cut) current.triangles.push_back(corner_index[c]);
            current.colour_of.insert(current.colour_of.end(), cut.size() / 3, it->second);
            if (current.triangles.size() / 3 >= 20'000'000) return fail("too many triangles");
        }
        if (--polygons_left == 0) finish_object();
    }
    line_no++;
    if (want == Want::Vertex)
        return fail("the file ends inside the vertex lines of object '" + current.name + "'");
    if (want == Want::Polygon)
        return fail("the file ends inside the polygon lines of object '" + current.name + "'");
    if (in_multi) return fail("the file ends inside a #MULTI block");

    for (Object& o : kept) {
        // Taken before the positions are added: after a first object of 8 vertices, the second's
        // vertex 0 becomes 8.
        const uint32_t base = uint32_t(mesh.vertex_count());
        for (uint32_t c : o.triangles) mesh.triangles.push_back(base + c);
        mesh.positions.insert(mesh.positions.end(), o.positions.begin(), o.positions.end());
        mesh.colour_of.insert(mesh.colour_of.end(), o.colour_of.begin(), o.colour_of.end());
        stats.dropped_primitives += o.dropped;
        stats.objects++;
    }
    stats.format = "PLG";
    if (dialect) *dialect = marks;
    return true;
}
