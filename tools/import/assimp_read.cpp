// Reading through assimp, and flattening its scene into one mesh (see reader.h).
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <vector>

#include "tools/import/reader.h"

namespace {

// Reads a model file through assimp and flattens its scene into one Mesh of positions and
// triangles. The path's lower-cased extension tells whether assimp has a reader, and after the
// read helps to name the format and guess the up axis. The node tree is then walked from the root,
// each node's meshes being placed by the product of the transforms down to it. The importer owns
// the scene, so all copying is done while it lives. When assimp_read returns false, error is set
// and the mesh may be partly filled.
std::string lower_extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The up axis of the file: its format's usual one (up_of_extension), or what the file says in
// its settings (FBX does).
UpAxis guess_up(const std::string& ext, const aiScene* scene) {
    // The extension decides first; the file's own settings are asked only when it gives plus Y.
    if (up_of_extension(ext) != UpAxis::PlusY) return up_of_extension(ext);
    int32_t axis = 1, sign = 1;
    if (scene->mMetaData && scene->mMetaData->Get("UpAxis", axis)) {
        // A missing sign leaves the 1 set above, so the axis counts as positive. Axis 2 with sign
        // -1 gives MinusZ, while an axis outside 0 to 2 drops through to plus Y and never indexes
        // the tables.
        scene->mMetaData->Get("UpAxisSign", sign);
        static const UpAxis plus[] = {UpAxis::PlusX, UpAxis::PlusY, UpAxis::PlusZ};
        static const UpAxis minus[] = {UpAxis::MinusX, UpAxis::MinusY, UpAxis::MinusZ};
        if (axis >= 0 && axis <= 2) return sign < 0 ? minus[axis] : plus[axis];
    }
    return UpAxis::PlusY;
}

}  // namespace

bool assimp_knows_extension(const std::string& path) {
    std::string ext = lower_extension(path);
    Assimp::Importer importer;
    return !ext.empty() && importer.IsExtensionSupported("." + ext);
}

bool assimp_read(const std::string& path, Mesh& mesh, ImportStats& stats, UpAxis& guessed_up,
                 std::string& error) {
    Assimp::Importer importer;
    // Polygons become triangles; points and lines stay as they are and are dropped below.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene) {
        error = importer.GetErrorString();
        // assimp catches its readers' exceptions and gives their text; running out of memory
        // is one, and is said as such by the import (sandbox.h).
        if (error == std::bad_alloc().what()) throw std::bad_alloc();
        if (error.empty()) error = "the reader failed";
        return false;
    }
    std::string ext = lower_extension(path);
    int index = ext.empty() ? -1 : int(importer.GetImporterIndex(ext.c_str()));
    const aiImporterDesc* desc = index >= 0 ? importer.GetImporterInfo(size_t(index)) : nullptr;
    stats.format = desc && desc->mName ? desc->mName : (ext.empty() ? "unknown" : ext);
    guessed_up = guess_up(ext, scene);
    if (!scene->mRootNode) {
        error = "the file has no scene";
        return false;
    }

    // Each node's meshes with the node's accumulated transform; a mirroring transform turns
    // its triangles round so that they keep facing out.
    struct Pending {
        const aiNode* node;
        aiMatrix4x4 transform;
    };
    // An explicit stack instead of recursion, so a very deep node tree cannot exhaust the call
    // stack.
    std::vector<Pending> stack{{scene->mRootNode, scene->mRootNode->mTransformation}};
    size_t visited = 0;
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        if (++visited > 10'000'000) {
            error = "the scene has too many nodes";
            return false;
        }
        const aiMatrix4x4& m = p.transform;
        const bool mirrored = m.Determinant() < 0;
        for (unsigned i = 0; i < p.node->mNumMeshes; i++) {
            unsigned mesh_index = p.node->mMeshes[i];
            if (mesh_index >= scene->mNumMeshes || !scene->mMeshes[mesh_index]) continue;
            const aiMesh* am = scene->mMeshes[mesh_index];
            if (!am->mVertices) continue;
            // Taken before this mesh's vertices are appended, so it is the number its first vertex
            // will get. With 8 vertices already there, corners 0, 1, 2 become 8, 9, 10, or 8, 10,
            // 9 under a mirroring transform.
            const uint32_t base = uint32_t(mesh.vertex_count());
            size_t kept = 0;
            for (unsigned f = 0; f < am->mNumFaces; f++) {
                const aiFace& face = am->mFaces[f];
                if (face.mNumIndices != 3 || !face.mIndices) {
                    stats.dropped_primitives++;
                    continue;
                }
                const unsigned* c = face.mIndices;
                if (c[0] >= am->mNumVertices || c[1] >= am->mNumVertices || c[2] >= am->mNumVertices) {
                    stats.dropped_primitives++;
                    continue;
                }
                if (mesh.triangle_count() >= MAX_READ_TRIANGLES) {
                    error = "the model has more than " + std::to_string(MAX_READ_TRIANGLES) + " triangles";
                    return false;
                }
                mesh.triangles.push_back(base + c[0]);
                mesh.triangles.push_back(base + (mirrored ? c[2] : c[1]));
                mesh.triangles.push_back(base + (mirrored ? c[1] : c[2]));
                kept++;
            }
            // Without a kept triangle nothing refers to this mesh's vertices, so they are left out
            // and it is not counted as an object.
            if (kept == 0) continue;
            if (mesh.vertex_count() + am->mNumVertices > MAX_READ_TRIANGLES * 3) {
                error = "the model has too many vertices";
                return false;
            }
            // All vertices go in, even those no triangle names, because the corners were numbered
            // by their place in this list.
            for (unsigned v = 0; v < am->mNumVertices; v++) {
                aiVector3D q = m * am->mVertices[v];
                mesh.positions.push_back(q.x);
                mesh.positions.push_back(q.y);
                mesh.positions.push_back(q.z);
            }
            // Counted per use: a mesh hung on two nodes is two objects.
            stats.objects++;
        }
        // Pushed last to first, so that the first child is popped first and the file's order is
        // kept.
        for (unsigned i = p.node->mNumChildren; i-- > 0;) {
            const aiNode* child = p.node->mChildren[i];
            // The parent's matrix stands on the left, so the child's own transform acts on a point
            // first.
            if (child) stack.push_back({child, m * child->mTransformation});
        }
    }
    return true;
}
