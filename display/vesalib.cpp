// The display kit VESAKit: VBE detection, mode sets, the frame buffer, banked presentation,
// the palette and the kit's pixel and line primitives.
#include "display/vesalib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dpmi.h"

int VESAoffst[VESA_MAX_ROWS];

namespace {

constexpr uint32_t VIDEO_WINDOW_ADDRESS = 0xA0000;
constexpr uint32_t BANK_SIZE = 65536;             // one position of window A, in bytes
constexpr int BANK_KB = 64;
constexpr int INFO_BLOCK_SIZE = 256;              // VBE controller and mode information
constexpr int MODE_LIST_ENTRIES = 256;
constexpr uint16_t MODE_LIST_END = 0xFFFF;
constexpr uint16_t BIOS_TEXT_MODE = 0x0003;       // AH = 0 (set mode), AL = 3: 80 x 25 text
constexpr uint16_t BIOS_VGA_MODE = 0x0013;        // AH = 0, AL = 0x13: 320 x 200 x 256
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;

// The registers a video BIOS call passes; all others are 0.
struct VideoCall {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, di = 0, es = 0;
};

// One real-mode INT 0x10; answers the registers returned.
_go32_dpmi_registers video_bios(const VideoCall& call) {
    _go32_dpmi_registers regs{};
    regs.ax = call.ax;
    regs.bx = call.bx;
    regs.cx = call.cx;
    regs.dx = call.dx;
    regs.di = call.di;
    regs.es = call.es;
    _go32_dpmi_simulate_int(0x10, &regs);
    return regs;
}

uint16_t word_at(const unsigned char* block, int at) {
    return uint16_t(block[at] | (block[at + 1] << 8));
}

// A real-mode far pointer (offset word, then segment word) as a linear address.
int far_pointer_at(const unsigned char* block, int at) {
    return int(word_at(block, at + 2)) * 16 + word_at(block, at);
}

void fill_row_offsets(uint32_t width, uint32_t height) {
    for (uint32_t r = 0; r < height && r < uint32_t(VESA_MAX_ROWS); r++) {
        VESAoffst[r] = int(r * width);
    }
}

// Copies `length` frame-buffer bytes to byte `window_offset` of the 64 KB at 0xA0000 (window A
// in a VBE mode, the whole picture in the VGA mode).
void copy_to_window(const unsigned char* source, uint32_t window_offset, size_t length) {
    movedata(_go32_my_ds(), reinterpret_cast<uintptr_t>(source), _go32_conventional_mem_selector(),
             VIDEO_WINDOW_ADDRESS + window_offset, length);
}

}  // namespace

// Construction never prints and never ends the program; its outcome is Status. For a VBE
// mode the current mode is read only once the frame buffer exists, and VESAoffst waits for
// the first mode set.
VESAKit::VESAKit(int mode)
    : Mode(mode), OldMode(0), Granularity(0), Bank(0), ModeList{}, DosBuf(0), OEMName(0),
      Page(0), Status(VESA_READY), Width(0), Height(0), Buffer(nullptr) {
    if (mode == VESA_VGA_MODE) {
        Width = 320;
        Height = 200;
        fill_row_offsets(Width, Height);
        Buffer = static_cast<unsigned char*>(std::malloc(size_t(Width) * Height));
        if (Buffer == nullptr) {
            Status = VESA_NO_BUFFER;
            return;
        }
        OldMode = 3;
        Status = VESA_READY;
        return;
    }

    int installed = VESAInstalled();
    if (installed != 1) {
        Status = installed == VESA_ANSWER_NO_DOS_MEMORY ? VESA_NO_DOS_MEMORY
                 : installed == VESA_ANSWER_LIST_UNENDED ? VESA_LIST_UNENDED
                                                         : VESA_NO_VBE;
        return;
    }
    int exists = VESAModeExist(uint16_t(mode));
    if (exists != 1) {
        Status = exists == VESA_ANSWER_NO_DOS_MEMORY ? VESA_NO_DOS_MEMORY : VESA_MODE_MISSING;
        return;
    }
    // The bank arithmetic needs a window that moves in whole fractions of 64 KB, and
    // VESAoffst has room for VESA_MAX_ROWS rows: refuse anything else rather than misdraw.
    if (Granularity == 0 || BANK_KB % Granularity != 0) {
        Status = VESA_BAD_GRANULARITY;
        return;
    }
    if (Height > uint32_t(VESA_MAX_ROWS)) {
        Status = VESA_TOO_MANY_ROWS;
        return;
    }
    Buffer = static_cast<unsigned char*>(std::malloc(size_t(Width) * Height));
    if (Buffer == nullptr) {
        Status = VESA_NO_BUFFER;
        return;
    }
    OldMode = VESAGetMode();
    Status = VESA_READY;
}

// Frees the frame buffer; an active graphics mode goes back to the mode from before the kit
// (VBE only) and then to 80 x 25 text. Any other Status leaves the screen as it is.
VESAKit::~VESAKit() {
    std::free(Buffer);
    Buffer = nullptr;
    if (Status != VESA_ACTIVE) return;
    if (Mode != VESA_VGA_MODE) VESASetMode(uint16_t(OldMode));
    video_bios({.ax = BIOS_TEXT_MODE});
}

void VESAKit::report() {
    unsigned mode = unsigned(Mode);
    switch (Status) {
        case VESA_READY: std::fprintf(stderr, "VESA library ready to work in mode %xh\n.", mode); break;
        case VESA_NO_VBE: std::fprintf(stderr, "This card has no hardware VESA support.\n"); break;
        case VESA_MODE_MISSING: std::fprintf(stderr, "Mode %xh is not supported.\n", mode); break;
        case VESA_ACTIVE: std::fprintf(stderr, "VESA library working at mode %xh\n.", mode); break;
        case VESA_NO_DOS_MEMORY:
            std::fprintf(stderr, "Not enough conventional memory for the VESA information block.\n");
            break;
        case VESA_LIST_UNENDED:
            std::fprintf(stderr, "The VESA mode list of this card has no end marker.\n");
            break;
        case VESA_BAD_GRANULARITY:
            std::fprintf(stderr, "Mode %xh has a window granularity of %u KB, which does not divide 64 KB.\n",
                         mode, unsigned(Granularity));
            break;
        case VESA_TOO_MANY_ROWS:
            std::fprintf(stderr, "Mode %xh has %u rows; at most %d are supported.\n", mode,
                         unsigned(Height), VESA_MAX_ROWS);
            break;
        default: break;   // VESA_NO_BUFFER and unknown values print nothing
    }
}

// VBE 0x4F00 into a 17-paragraph block; only AX decides, the signature is not examined.
// The mode list is copied whole (256 entries); one without an end marker is refused here, so
// no later walk can run past the copy.
int VESAKit::VESAInstalled() {
    void* where = nullptr;
    int block = dos_malloc(INFO_BLOCK_SIZE, &where);
    if (block == 0) return VESA_ANSWER_NO_DOS_MEMORY;
    DosBuf = block;
    _go32_dpmi_registers regs = video_bios({.ax = 0x4F00, .di = 0, .es = uint16_t(block / 16)});
    if (regs.ax != 0x004F) return 0;

    unsigned char info[INFO_BLOCK_SIZE];
    dosmemget(unsigned(DosBuf), sizeof info, info);
    OEMName = far_pointer_at(info, 6);
    unsigned char list[MODE_LIST_ENTRIES * 2];
    dosmemget(unsigned(far_pointer_at(info, 14)), sizeof list, list);
    for (int i = 0; i < MODE_LIST_ENTRIES; i++) ModeList[i] = word_at(list, 2 * i);
    if (std::find(ModeList, ModeList + MODE_LIST_ENTRIES, MODE_LIST_END) == ModeList + MODE_LIST_ENTRIES) {
        return VESA_ANSWER_LIST_UNENDED;
    }
    return 1;
}

// Walks ModeList to the mode or the end marker (checked first, so 0xFFFF itself never hits),
// then reads the mode information with VBE 0x4F01; its AX is not examined.
int VESAKit::VESAModeExist(unsigned short mode) {
    bool listed = false;
    for (int i = 0; i < MODE_LIST_ENTRIES && ModeList[i] != MODE_LIST_END; i++) {
        if (ModeList[i] == mode) {
            listed = true;
            break;
        }
    }
    if (!listed) return 0;

    void* where = nullptr;
    int block = dos_malloc(INFO_BLOCK_SIZE, &where);
    if (block == 0) return VESA_ANSWER_NO_DOS_MEMORY;
    video_bios({.ax = 0x4F01, .cx = mode, .di = 0, .es = uint16_t(block / 16)});
    unsigned char info[INFO_BLOCK_SIZE];
    dosmemget(unsigned(block), sizeof info, info);
    Granularity = word_at(info, 4);   // WinGranularity
    Width = word_at(info, 18);        // XResolution
    Height = word_at(info, 20);       // YResolution
    return 1;
}

// VBE 0x4F03; AX is not examined.
unsigned short VESAKit::VESAGetMode() { return video_bios({.ax = 0x4F03}).bx; }

// VBE 0x4F02, window A to bank 0, row table for this kit's Width and Height. On a VGA kit the
// BIOS call is made as asked, and the bank step does nothing (see VESASetBank).
int VESAKit::VESASetMode(unsigned short mode) {
    video_bios({.ax = 0x4F02, .bx = mode});
    VESASetBank(0);
    fill_row_offsets(Width, Height);
    return 0;
}

// Window A to `bank` 64 KB blocks: position = bank * 64 / Granularity (granularity 4 gives
// bank * 16). A VGA kit has Granularity 0 and no window: nothing happens, Bank is unchanged.
// VBE kits never have 0 (construction refuses it).
void VESAKit::VESASetBank(unsigned short bank) {
    if (Granularity == 0) return;
    uint16_t position = uint16_t(bank * BANK_KB / Granularity);
    video_bios({.ax = 0x4F05, .bx = 0, .dx = position});
    Bank = position;
}

void VESAKit::VESAInit256() {
    if (Status != VESA_READY) return;
    if (Mode == VESA_VGA_MODE) {
        video_bios({.ax = BIOS_VGA_MODE});
    } else {
        VESASetMode(uint16_t(Mode));
    }
    Status = VESA_ACTIVE;
}

// Back to OldMode; Width and Height keep the graphics mode's values, and VESAoffst with them.
void VESAKit::VESAClose256() {
    if (Status != VESA_ACTIVE) return;
    if (Mode == VESA_VGA_MODE) {
        video_bios({.ax = uint16_t(OldMode)});
    } else {
        VESASetMode(uint16_t(OldMode));
    }
    Status = VESA_READY;
}

// The 768 bytes go to the DAC unchanged, from colour 0's red on; the DAC keeps 6 bits each.
void VESAKit::VESASet256Palette(char* palette) {
    outportb(DAC_WRITE_INDEX_PORT, 0);
    for (int i = 0; i < 768; i++) outportb(DAC_DATA_PORT, static_cast<unsigned char>(palette[i]));
}

// Grey ramp: colour j gets level j / 4 in all three components.
void VESAKit::VESAPal() {
    char ramp[768];
    for (int j = 0; j < 256; j++) ramp[3 * j] = ramp[3 * j + 1] = ramp[3 * j + 2] = char(j / 4);
    VESASet256Palette(ramp);
}

int VESAKit::dos_malloc(int size, void** where) {
    _go32_dpmi_seginfo info{};
    info.size = uint32_t(size / 16 + 1);
    int address = 0;
    if (_go32_dpmi_allocate_dos_memory(&info) == 0) address = int(info.rm_segment) * 16;
    *where = reinterpret_cast<void*>(uintptr_t(address));
    return address;
}

// VGA: one straight copy. VBE: whole 64 KB windows, then the rest through window n even when
// the rest is 0 bytes (so 1024 x 768 also sets bank 12); then the display back to line 0.
void VESAKit::VESAShowPage() {
    if (Mode == VESA_VGA_MODE) {
        copy_to_window(Buffer, 0, size_t(Width) * Height);
    } else {
        uint32_t total = Width * Height;
        uint32_t windows = total / BANK_SIZE;
        uint32_t rest = total % BANK_SIZE;
        for (uint32_t k = 0; k < windows; k++) {
            VESASetBank(uint16_t(k));
            copy_to_window(Buffer + size_t(k) * BANK_SIZE, 0, BANK_SIZE);
        }
        VESASetBank(uint16_t(windows));
        copy_to_window(Buffer + size_t(windows) * BANK_SIZE, 0, rest);
        video_bios({.ax = 0x4F07, .bx = 0, .cx = 0, .dx = 0});
        Page = 0;
    }
    wait_vertical_retrace();
}

// Rows first..last, both included. The frame is one stream of bytes, so a band starts in the
// middle of its first window and runs on through as many windows as it touches, one window
// call each. Rows outside the frame are dropped from the band; an empty band copies nothing
// but is still a presentation.
void VESAKit::VESAShowZone(int first, int last) {
    long long top = std::max(first, 0);
    long long bottom = std::min<long long>(last, (long long)Height - 1);
    if (top <= bottom) {
        size_t start = size_t(top) * Width;
        long long remaining = (bottom - top + 1) * (long long)Width;
        if (Mode == VESA_VGA_MODE) {
            copy_to_window(Buffer + start, uint32_t(start), size_t(remaining));
        } else {
            uint32_t bank = uint32_t(start / BANK_SIZE);
            uint32_t offset = uint32_t(start % BANK_SIZE);
            long long room = BANK_SIZE - offset;
            VESASetBank(uint16_t(bank));
            copy_to_window(Buffer + start, offset, size_t(std::min(room, remaining)));
            remaining -= room;
            size_t source = start + size_t(room);
            while (remaining > 0) {
                VESASetBank(uint16_t(++bank));
                if (remaining >= BANK_SIZE) {
                    copy_to_window(Buffer + source, 0, BANK_SIZE);
                    remaining -= BANK_SIZE;
                    source += BANK_SIZE;
                } else {
                    copy_to_window(Buffer + source, 0, size_t(remaining));
                    break;
                }
            }
        }
    }
    wait_vertical_retrace();
}

void VESAKit::VESAClearPage() { std::memset(Buffer, 0, size_t(Width) * Height); }

// The pixel test: column 0 and row 0 are never written, although they are part of the frame.
void VESAKit::VESAPlot(int x, int y, unsigned char colour) {
    if (x >= 1 && uint32_t(x) < Width && y >= 1 && uint32_t(y) < Height) {
        Buffer[VESAoffst[y] + x] = colour;
    }
}

// One pixel per row from y1 to y2 - 1, the lower end point's row left out, x stepped in 16.16
// fixed point with a step truncated toward zero; a flat line therefore shows gaps.
void VESAKit::VESALine(int x1, int y1, int x2, int y2, int colour) {
    VESALineRows(x1, y1, x2, y2, colour, 0, int(Height));
}

// Only the rows and columns that can pass the pixel test (and lie in first_row..end_row - 1)
// are visited; the accumulator of a row is x1 * 65536 + (y - y1) * step in the same wrapping
// 32-bit arithmetic, so the pixels are exactly those of walking every row from y1.
void VESAKit::VESALineRows(int x1, int y1, int x2, int y2, int colour, int first_row, int end_row) {
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long long row_from = std::max(1, first_row);
    const long long row_to = std::min<long long>((long long)Height, end_row) - 1;
    unsigned char c = static_cast<unsigned char>(colour);
    if (y1 == y2) {
        // The row passes the pixel test once for all its pixels; they are one run of bytes.
        if (y1 < row_from || y1 > row_to) return;
        long long from = std::max<long long>(std::min(x1, x2), 1);
        long long to = std::min<long long>(std::max(x1, x2), (long long)Width - 1);
        if (from <= to) std::memset(Buffer + VESAoffst[y1] + from, c, size_t(to - from + 1));
        return;
    }
    long long from = std::max<long long>(y1, row_from);
    long long to = std::min<long long>((long long)y2 - 1, row_to);
    if (from > to) return;
    // 32-bit arithmetic as the original's: (x2 - x1) * 65536 wraps, the quotient truncates.
    // The row count fits 32 bits for every line inside a frame; the 32-bit division then
    // gives the same quotient, sooner.
    int32_t numerator = int32_t(uint32_t(x2 - (long long)x1) * 65536u);
    const int64_t rows = int64_t(y2) - y1;
    int32_t step = rows <= INT32_MAX ? numerator / int32_t(rows) : int32_t(int64_t(numerator) / rows);
    uint32_t acc = uint32_t(x1) * 65536u + uint32_t(from - y1) * uint32_t(step);
    // Rows from..to all pass the row half of the pixel test; only the column is tested.
    for (long long y = from; y <= to; y++) {
        int x = int16_t(uint16_t(acc >> 16));   // the upper 16 bits, signed
        if (x >= 1 && uint32_t(x) < Width) Buffer[VESAoffst[y] + x] = c;
        acc += uint32_t(step);
    }
}

// VBE 0x4F07 with the display starting at line 0, or at line Height (the second page).
void VESAKit::VESASetPage(int page) {
    video_bios({.ax = 0x4F07, .bx = 0, .cx = 0, .dx = uint16_t(page != 0 ? Height : 0)});
    Page = page;
}
