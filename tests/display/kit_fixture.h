// Shared by the display kit's tests: a freshly powered machine with the adapter's call log
// on, and the log rendered as short lines so call sequences compare as lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/vesalib.h"
#include "platform/machine.h"
#include "platform/video.h"

// One log event as a line: "ax=4F05 bx=0000 cx=0000 dx=0001" for a BIOS call (registers
// passed), "write pos=1 off=0 len=62464" for a copy through window A.
inline std::string describe(const VideoEvent& e) {
    char line[96];
    if (e.kind == VideoEvent::Kind::int10) {
        std::snprintf(line, sizeof line, "ax=%04X bx=%04X cx=%04X dx=%04X", e.in.ax, e.in.bx,
                      e.in.cx, e.in.dx);
    } else {
        std::snprintf(line, sizeof line, "write pos=%u off=%u len=%u", unsigned(e.window_position),
                      unsigned(e.offset), unsigned(e.length));
    }
    return line;
}

inline std::vector<std::string> calls() {
    std::vector<std::string> lines;
    for (const VideoEvent& e : video_log()) lines.push_back(describe(e));
    return lines;
}

inline std::string bios(unsigned ax, unsigned bx = 0, unsigned cx = 0, unsigned dx = 0) {
    char line[64];
    std::snprintf(line, sizeof line, "ax=%04X bx=%04X cx=%04X dx=%04X", ax, bx, cx, dx);
    return line;
}
inline std::string bank(unsigned position) { return bios(0x4F05, 0, 0, position); }
inline std::string set_vbe_mode(unsigned mode) { return bios(0x4F02, mode); }
inline std::string display_start(unsigned line) { return bios(0x4F07, 0, 0, line); }
inline std::string copied(unsigned position, unsigned offset, unsigned length) {
    return "write pos=" + std::to_string(position) + " off=" + std::to_string(offset) +
           " len=" + std::to_string(length);
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override { power_on(VideoConfig{}); }
    void TearDown() override { machine_attach(nullptr); }

    // Resets every device, then gives the adapter `config` and starts the log.
    static void power_on(const VideoConfig& config) {
        machine_reset();
        video_configure(config);
        video_log_enable(true);
    }

    // A kit in graphics mode with the log cleared, ready for presentation tests.
    static VESAKit* active_kit(int mode) {
        VESAKit* kit = new VESAKit(mode);
        EXPECT_EQ(kit->Status, VESA_READY);
        kit->VESAInit256();
        video_log_clear();
        return kit;
    }
};

// Counts presentations as a monitor sees them.
class RetraceCounter : public Surroundings {
public:
    int retraces = 0;
    void retrace() override { ++retraces; }
};
