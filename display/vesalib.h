// The display kit: VBE detection and mode set, the off-screen frame buffer, presentation
// through the 64 KB window A, the palette, and the kit's own line and pixel primitives.
//
// One kit exists per run, held in `screen` (driver.h). All BIOS calls, copies and port
// accesses go through the DOS extender's operations (platform/dpmi.h).
#pragma once

#include <cstdint>

#include "display/limits.h"

// Row offsets of the mode most recently set: entry r = r * Width for r below Height.
// Written by the constructor (VGA mode) and by every mode set of the kit; read by VESAPlot
// and VESALine.
constexpr int VESA_MAX_ROWS = FRAME_MAX_ROWS;   // rows VESAoffst can describe
extern int VESAoffst[VESA_MAX_ROWS];

constexpr int VESA_VGA_MODE = 0x63;   // the kit's own number for VGA 320 x 200 (BIOS mode 0x13)

// Values of VESAKit::Status. 0 to 4 are the kit's life; 5 to 8 are constructions refused
// because the machine or the adapter gives something the kit cannot work with.
constexpr int VESA_READY = 0;             // mode known, frame buffer allocated
constexpr int VESA_NO_VBE = 1;            // 0x4F00 did not answer 0x004F
constexpr int VESA_MODE_MISSING = 2;      // the mode is not in the adapter's list
constexpr int VESA_NO_BUFFER = 3;         // the frame buffer could not be allocated
constexpr int VESA_ACTIVE = 4;            // the graphics mode is on
constexpr int VESA_NO_DOS_MEMORY = 5;     // no conventional memory for a transfer block
constexpr int VESA_LIST_UNENDED = 6;      // no 0xFFFF within the mode list's 256 entries
constexpr int VESA_BAD_GRANULARITY = 7;   // window granularity 0, or one that does not divide 64
constexpr int VESA_TOO_MANY_ROWS = 8;     // more rows than VESA_MAX_ROWS

// Answers of VESAInstalled and VESAModeExist besides 1 and 0, for the refusals above.
constexpr int VESA_ANSWER_NO_DOS_MEMORY = -1;
constexpr int VESA_ANSWER_LIST_UNENDED = -2;

class VESAKit {
public:
    int Mode;                 // requested mode: 0x63 for VGA 320x200, else a VBE mode number
    int OldMode;              // mode to return to: VBE mode current at construction, or 3
    uint16_t Granularity;     // window granularity in KB (VBE modes)
    uint16_t Bank;            // window A position last set, in granularity units
    uint16_t ModeList[256];   // the adapter's mode list, up to its first 0xFFFF
    int DosBuf;               // linear address of the 0x4F00 transfer block
    int OEMName;              // linear address of the adapter's OEM name
    int Page;                 // display page: 0 when the display starts at scan line 0
    int Status;               // VESA_READY ... VESA_TOO_MANY_ROWS above
    uint32_t Width;           // pixels per row, also the row stride
    uint32_t Height;          // rows
    unsigned char* Buffer;    // the frame buffer, Width * Height bytes; null until allocated

    explicit VESAKit(int mode);
    ~VESAKit();
    VESAKit(const VESAKit&) = delete;
    VESAKit& operator=(const VESAKit&) = delete;

    // Prints the message of Status on the error stream (nothing for 3 and unknown values).
    void report();
    // 1: VBE present (DosBuf, OEMName, ModeList filled); 0: absent;
    // VESA_ANSWER_NO_DOS_MEMORY, VESA_ANSWER_LIST_UNENDED: refused.
    int VESAInstalled();
    // 1: listed (Granularity, Width, Height filled); 0: not; VESA_ANSWER_NO_DOS_MEMORY.
    int VESAModeExist(unsigned short mode);
    unsigned short VESAGetMode();
    int VESASetMode(unsigned short mode);
    void VESASetBank(unsigned short bank);
    void VESAInit256();
    void VESAClose256();
    void VESASet256Palette(char* palette);
    void VESAPal();
    // Linear address of a new conventional-memory block of size / 16 + 1 paragraphs, also
    // stored through `where`; 0 (and a null address) when the first megabyte has no room.
    int dos_malloc(int size, void** where);

    // Presentation: each copies the frame buffer (whole, or rows first..last) into video
    // memory and then waits for the vertical retrace, once per call. Rows outside the frame
    // are left out of a band rather than read past the buffer.
    void VESAShowPage();
    void VESAShowZone(int first, int last);

    void VESAClearPage();
    void VESAPlot(int x, int y, unsigned char colour);
    void VESALine(int x1, int y1, int x2, int y2, int colour);
    // VESALine's pixels that lie in rows first_row..end_row - 1, and no others: a line drawn
    // into every band of a split of the rows is VESALine's line. Writes only those rows, so
    // several bands may be drawn at the same time.
    void VESALineRows(int x1, int y1, int x2, int y2, int colour, int first_row, int end_row);
    void VESASetPage(int page);
};
