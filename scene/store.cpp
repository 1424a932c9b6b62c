// The scene store (placeholder until the loader lands).
#include "scene/scene.h"

int32_t* trans; unsigned char* visible; int32_t *kauetox, *kauetoy, *kauetoz, *kkauetox, *kkauetoy, *Zdepth;
unsigned char* always; int32_t* vertex; int32_t *normals, *centers, *wpoly, *poly_Zdepth;
uint32_t totalvertex, Numb, polys; int32_t radius; float scal; FILE* in;
bool scene_allocate() { return true; }
int load_plg(FILE* f) { std::fclose(f); return 0; }
const char* plg_error_line(int) { return nullptr; }
void center_objects() {}
void fixkaueta() {}
void fixcenters() {}
