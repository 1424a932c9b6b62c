// The kit's VESALine and the wireframe's mvgaline against their plain reference versions over
// many random segments: same pixels and, for mvgaline, the same band. Endpoints reach past
// every side of the frame, onto column 0 and row 0 (which the pixel test leaves out), and
// include horizontal, vertical, flat and single-pixel lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "support/stage.h"
#include "render/reference.h"

namespace {

class LineSweep : public ::testing::Test {
protected:
    void TearDown() override { stage_release_display(); }

    // Rows first..last of the frame, the only ones a segment between those rows can touch.
    std::vector<unsigned char> rows(int first, int last) const {
        return std::vector<unsigned char>(w_screen + size_t(first) * screen->Width,
                                          w_screen + size_t(last + 1) * screen->Width);
    }
    void clear(int first, int last) const {
        std::memset(w_screen + size_t(first) * screen->Width, 0, size_t(last - first + 1) * screen->Width);
    }
};

TEST_F(LineSweep, MatchesTheReferenceInEveryMode) {
    std::mt19937 random(99);
    for (const StageMode& m : STAGE_MODES) {
        ASSERT_TRUE(stage_display(m.mode));
        const int w = m.width, h = m.height;
        std::uniform_int_distribution<int> x_near(-w / 2, w + w / 2), y_near(-h / 2, h + h / 2);
        std::uniform_int_distribution<int> x_in(0, w - 1), y_in(0, h - 1), kind(0, 5);
        std::uniform_int_distribution<int> far(-3000000, 3000000);
        for (int n = 0; n < 4000; n++) {
            int x1 = x_near(random), y1 = y_near(random), x2 = x_near(random), y2 = y_near(random);
            switch (kind(random)) {
                case 0: y2 = y1; break;                                         // horizontal
                case 1: x2 = x1; break;                                         // vertical
                case 2: x1 = x_in(random), y1 = y_in(random), x2 = x1, y2 = y1; break;   // a point
                case 3: x1 = 0, y2 = y1 + 1; break;                              // flat, on column 0
                case 4: x2 = far(random), y2 = far(random); break;              // far outside
                default: break;
            }
            const int first = std::max(0, std::min(y1, y2)), last = std::min(h - 1, std::max(y1, y2));
            if (first > last) continue;
            // VESALine itself only ever gets endpoints within +-32767 of each other.
            if (x2 - x1 <= 32767 && x1 - x2 <= 32767 && y2 - y1 <= 32767 && y1 - y2 <= 32767) {
                line_reference(x1, y1, x2, y2, 200 + n % 50);
                const std::vector<unsigned char> expected = rows(first, last);
                clear(first, last);
                screen->VESALine(x1, y1, x2, y2, 200 + n % 50);
                ASSERT_EQ(expected, rows(first, last)) << m.name << " VESALine (" << x1 << ", " << y1 << ") to (" << x2
                                             << ", " << y2 << ")";
            }

            clear(first, last);
            topy = int32_t(h), bottomy = 0;
            mvgaline_reference(x1, y1, x2, y2, char(255));
            const std::vector<unsigned char> expected = rows(first, last);
            const int32_t band[2] = {topy, bottomy};
            clear(first, last);
            topy = int32_t(h), bottomy = 0;
            mvgaline(x1, y1, x2, y2, char(255));
            const bool same = expected == rows(first, last);
            clear(first, last);
            ASSERT_TRUE(same && band[0] == topy && band[1] == bottomy)
                << m.name << " mvgaline (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
        }
    }
}

}  // namespace
