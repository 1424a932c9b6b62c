// The renderer's test fixture: the scene store, the tables, a 320x200 kit in `screen`, and
// small scenes built by hand; plus the kit's line drawing rule as a reference picture.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "platform/machine.h"
#include "render/render.h"
#include "scene/scene.h"

struct Point3 {
    int32_t x, y, z;
};

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (trans == nullptr) {
            ASSERT_TRUE(scene_allocate());
        }
        buildmysins();
    }

    void SetUp() override {
        machine_reset();
        screen = new VESAKit(0x63);
        ASSERT_NE(screen->Buffer, nullptr);
        screen->VESAClearPage();   // as start-up does before the first frame
        fit_frame_to_screen();
        topy = int32_t(screen->Height);
        bottomy = 0;
        oldtopy = 0;
        oldbottomy = 0;
        totalvertex = 0;
        polys = Numb = 0;
    }

    void TearDown() override {
        delete screen;
        screen = nullptr;
        w_screen = nullptr;
    }

    static void set_view(int32_t t, int32_t p, int32_t distance) {
        th = t;
        phi = p;
        mi = distance;
        setup_view();
    }

    // Puts the vertices and triangles into the store with their face normals and centroids
    // (as the preparation forms them) and `always` cleared.
    static void set_scene(const std::vector<Point3>& points,
                          const std::vector<std::array<int32_t, 3>>& triangles) {
        totalvertex = uint32_t(points.size());
        for (size_t i = 0; i < points.size(); i++) {
            vertex[3 * i] = points[i].x;
            vertex[3 * i + 1] = points[i].y;
            vertex[3 * i + 2] = points[i].z;
            always[i] = 0;
        }
        polys = Numb = uint32_t(triangles.size());
        for (size_t k = 0; k < triangles.size(); k++) {
            const Point3& a = points[size_t(triangles[k][0])];
            const Point3& b = points[size_t(triangles[k][1])];
            const Point3& c = points[size_t(triangles[k][2])];
            int32_t u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
            int32_t v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
            normals[3 * k] = u[1] * v[2] - v[1] * u[2];
            normals[3 * k + 1] = u[2] * v[0] - v[2] * u[0];
            normals[3 * k + 2] = u[0] * v[1] - v[0] * u[1];
            centers[3 * k] = (a.x + b.x + c.x) / 3;
            centers[3 * k + 1] = (a.y + b.y + c.y) / 3;
            centers[3 * k + 2] = (a.z + b.z + c.z) / 3;
            for (int j = 0; j < 3; j++) wpoly[3 * k + j] = triangles[k][j];
        }
    }
};

// A frame of palette indices, Width x Height, drawn with the kit's line rule: one pixel per
// row for a stepped line (the lower end's row left out), all pixels of a horizontal one,
// column 0 and row 0 never written.
struct Picture {
    int width, height;
    std::vector<uint8_t> pixels;

    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}

    void plot(int x, int y, uint8_t colour) {
        if (x >= 1 && x < width && y >= 1 && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
    }

    void line(int x1, int y1, int x2, int y2, uint8_t colour) {
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (y1 == y2) {
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); x++) plot(x, y1, colour);
            return;
        }
        int32_t step = int32_t((x2 - x1) * 65536) / (y2 - y1);
        int32_t acc = x1 * 65536;
        for (int y = y1; y < y2; y++) {
            plot(int(int16_t(uint32_t(acc) >> 16)), y, colour);
            acc += step;
        }
    }
};
