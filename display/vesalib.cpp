// Display kit (placeholder).
#include "display/vesalib.h"
#include <cstring>
int VESAoffst[1024];
VESAKit::VESAKit(int mode) { std::memset(this, 0, sizeof *this); Mode = mode; Width = 320; Height = 200; Buffer = new unsigned char[64000](); }
VESAKit::~VESAKit() { delete[] Buffer; }
void VESAKit::report() {}
int VESAKit::VESAInstalled() { return 0; }
int VESAKit::VESAModeExist(unsigned short) { return 0; }
unsigned short VESAKit::VESAGetMode() { return 0; }
int VESAKit::VESASetMode(unsigned short) { return 0; }
void VESAKit::VESASetBank(unsigned short) {}
void VESAKit::VESAInit256() {}
void VESAKit::VESAClose256() {}
void VESAKit::VESASet256Palette(char*) {}
void VESAKit::VESAPal() {}
int VESAKit::dos_malloc(int, void**) { return 0; }
void VESAKit::VESAShowPage() {}
void VESAKit::VESAShowZone(int, int) {}
void VESAKit::VESAClearPage() {}
void VESAKit::VESAPlot(int, int, unsigned char) {}
void VESAKit::VESALine(int, int, int, int, int) {}
void VESAKit::VESASetPage(int) {}
