// The display kit: VBE detection and mode set, the off-screen frame buffer, presentation
// through the 64 KB window A, the palette, and the kit's own line and pixel primitives.
//
// One kit exists per run, held in `screen` (driver.h). All BIOS calls, copies and port
// accesses go through the DOS extender's operations (platform/dpmi.h).
#pragma once

#include <cstdint>

// Row offsets of the mode most recently set: entry r = r * Width for r below Height.
extern int VESAoffst[1024];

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
    int Status;               // 0 ready, 1 no VBE, 2 mode not listed, 3 no frame buffer,
                              // 4 graphics active; see vesalib.cpp for the others
    uint32_t Width;           // pixels per row, also the row stride
    uint32_t Height;          // rows
    unsigned char* Buffer;    // the frame buffer, Width * Height bytes; null until allocated

    explicit VESAKit(int mode);
    ~VESAKit();
    VESAKit(const VESAKit&) = delete;
    VESAKit& operator=(const VESAKit&) = delete;

    void report();
    int VESAInstalled();
    int VESAModeExist(unsigned short mode);
    unsigned short VESAGetMode();
    int VESASetMode(unsigned short mode);
    void VESASetBank(unsigned short bank);
    void VESAInit256();
    void VESAClose256();
    void VESASet256Palette(char* palette);
    void VESAPal();
    int dos_malloc(int size, void** where);

    void VESAShowPage();
    void VESAShowZone(int first, int last);
    void VESAClearPage();
    void VESAPlot(int x, int y, unsigned char colour);
    void VESALine(int x1, int y1, int x2, int y2, int colour);
    void VESASetPage(int page);
};
