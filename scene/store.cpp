// The scene store: the fourteen fixed-capacity arrays and the scene's scalars.
#include <cstdio>
#include <cstdlib>

#include "scene/scene.h"

int32_t* trans = nullptr;
unsigned char* visible = nullptr;
int32_t* kauetox = nullptr;
int32_t* kauetoy = nullptr;
int32_t* kauetoz = nullptr;
int32_t* kkauetox = nullptr;
int32_t* kkauetoy = nullptr;
int32_t* Zdepth = nullptr;
unsigned char* always = nullptr;
int32_t* vertex = nullptr;
int32_t* normals = nullptr;
int32_t* centers = nullptr;
int32_t* wpoly = nullptr;
int32_t* poly_Zdepth = nullptr;

uint32_t totalvertex = 0;
uint32_t Numb = 0;
uint32_t polys = 0;
int32_t radius = 0;
float scal = 0.0f;
FILE* in = nullptr;

namespace {

// Allocates one array of `entries` elements into `pointer`, or prints the failure with the
// array's label.
template <typename T>
bool allocate(T*& pointer, size_t entries, const char* label) {
    pointer = static_cast<T*>(std::malloc(entries * sizeof(T)));
    if (pointer != nullptr) return true;
    std::printf("Fatal error: Allocation of %s", label);
    std::fflush(stdout);
    return false;
}

}  // namespace

bool scene_allocate() {
    // The order is visible: the first array that cannot be allocated names itself, and none
    // after it is tried.
    return allocate(trans, MAXVERTICES * 2, "trans table.") &&
           allocate(visible, MAXVERTICES, "visibility table.") &&
           allocate(kauetox, MAXVERTICES, "kauetox table.") &&
           allocate(kauetoy, MAXVERTICES, "kauetoy table.") &&
           allocate(kauetoz, MAXVERTICES, "kauetoz table.") &&
           allocate(kkauetox, MAXVERTICES, "kkauetox table.") &&
           allocate(kkauetoy, MAXVERTICES, "kkauetoy table.") &&
           allocate(Zdepth, MAXVERTICES, "Zdepth table.") &&
           allocate(always, MAXVERTICES, "always table.") &&
           allocate(vertex, MAXVERTICES * 3, "vertex table.") &&
           allocate(normals, MAXPOLYS * 3, "normals table.") &&
           allocate(centers, MAXPOLYS * 3, "centers table.") &&
           allocate(wpoly, MAXPOLYS * 3, "wpoly table.") &&
           allocate(poly_Zdepth, MAXPOLYS * 2, "poly_Zdepth table.");
}
