// Helpers for the scene tests: the store allocated once, models loaded from text.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/scene.h"

using Point = std::array<int32_t, 3>;

// The store is allocated once per test program, as start-up does once per run.
inline void ensure_store() {
    static bool allocated = scene_allocate();
    ASSERT_TRUE(allocated);
}

struct LoadResult {
    int code = 0;
    std::string out;   // what the loader printed
};

// Loads `text` as a model file with the scale `scale`. The file stays open after a failure,
// as the loader leaves it; it is closed here then.
inline LoadResult load_text(const std::string& text, float scale = 1.0f) {
    ensure_store();
    FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    scal = scale;
    LoadResult result;
    testing::internal::CaptureStdout();
    result.code = load_plg(file);
    result.out = testing::internal::GetCapturedStdout();
    if (result.code != 0) std::fclose(file);
    return result;
}

inline std::vector<Point> stored_vertices() {
    std::vector<Point> points;
    for (uint32_t i = 0; i < totalvertex; i++) {
        points.push_back({vertex[3 * i], vertex[3 * i + 1], vertex[3 * i + 2]});
    }
    return points;
}

inline std::vector<Point> stored_triangles() {
    std::vector<Point> triangles;
    for (uint32_t k = 0; k < Numb; k++) {
        triangles.push_back({wpoly[3 * k], wpoly[3 * k + 1], wpoly[3 * k + 2]});
    }
    return triangles;
}
