// Filler (placeholder).
#include "render/envmap.h"
int SCANSIZ, CLIPTOP, CLIPBOTTOM; int YADDtable[1024];
void initgour(int, int) {}
void GouraudFill_Tri(POLY*) {}
