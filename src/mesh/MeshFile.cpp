/*
 * Turns a mesh file into one joined triangle mesh and hands it on to be cut into pieces. Assimp
 * first reads the file untouched so that its triangles can be counted, and then triangulates,
 * sorts and flattens the scene. Convert passes each mesh through Append, which sends the vertices
 * through one JoinedMesh table and writes the triangles with the joined indices. Failures come
 * back as a null mesh with a reason.
 */
#include "mesh/MeshFile.h"

#include "mesh/MeshPieces.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace kinovo::mesh {
namespace {

// Counts the triangles that triangulation will make: a face of n corners gives n - 2, so a quad
// counts as 2 and a pentagon as 3. Points and lines count as 0.
std::size_t TriangleCount(const aiScene& scene)
{
    std::size_t count = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        if (mesh.mPrimitiveTypes & (aiPrimitiveType_TRIANGLE | aiPrimitiveType_POLYGON)) {
            for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                const unsigned corners = mesh.mFaces[f].mNumIndices;
                count += corners >= 3 ? corners - 2 : 0;
            }
        }
    }
    return count;
}

// A single mesh without normals makes this false. The step it then adds leaves normals that a mesh
// already has as they are.
bool EveryMeshHasNormals(const aiScene& scene)
{
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        if (!scene.mMeshes[m]->HasNormals()) {
            return false;
        }
    }
    return true;
}

// The material's diffuse colour, where the file gave the material: the readers make up an
// unnamed one, or one named AI_DEFAULT_MATERIAL_NAME, for files that name none.
bool MaterialColour(const aiScene& scene, const aiMesh& mesh, aiColor4D& colour)
{
    if (mesh.mMaterialIndex >= scene.mNumMaterials) {
        return false;
    }
    const aiMaterial& material = *scene.mMaterials[mesh.mMaterialIndex];
    aiString name;
    if (material.Get(AI_MATKEY_NAME, name) != AI_SUCCESS || name.length == 0 ||
        std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) == 0) {
        return false;
    }
    return material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS;
}

// One coloured mesh is enough for the joined mesh to carry colours throughout; meshes without
// their own are then filled in with white by Append.
bool HasOwnColours(const aiScene& scene)
{
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiColor4D colour;
        if (scene.mMeshes[m]->HasVertexColors(0) || MaterialColour(scene, *scene.mMeshes[m], colour)) {
            return true;
        }
    }
    return false;
}

// Joins identical vertices as it appends them: normal, position and (when carried) colour
// equal bit for bit, so that only vertices that draw the same are joined. An open-addressed
// table of indices into the mesh itself (Assimp's joining step compares by distance and
// took seconds for a million triangles).
class JoinedMesh {
public:
    // The capacity is a power of two at least twice the expected vertices: 100 expected vertices
    // give 256 slots. The table never grows, so no more than `expectedVertices` may be added; the
    // search in Vertex ends at an empty slot and needs one to be left.
    JoinedMesh(SShapeMesh& mesh, bool withColours, std::size_t expectedVertices)
        : mesh(mesh), withColours(withColours)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * expectedVertices) {
            capacity *= 2;
        }
        slots.assign(capacity, kEmpty);
    }

    // Returns the index of the vertex in the mesh, appending it if it is new. A taken slot with
    // other values sends the search on to the next slot, wrapping at the table's end.
    std::uint32_t Vertex(const aiVector3D& n, const aiVector3D& p, const aiColor4D& c)
    {
        // The first six are in the order of normalsAndVertices, so they can be copied and compared
        // as a block.
        const float values[9] = {n.x, n.y, n.z, p.x, p.y, p.z, c.r, c.g, c.b};
        const std::size_t mask = slots.size() - 1;
        for (std::size_t slot = Hash(values) & mask;; slot = (slot + 1) & mask) {
            if (slots[slot] == kEmpty) {
                slots[slot] = static_cast<std::uint32_t>(mesh.VertexCount());
                mesh.normalsAndVertices.insert(mesh.normalsAndVertices.end(), values, values + 6);
                if (withColours) {
                    mesh.colors.insert(mesh.colors.end(), values + 6, values + 9);
                }
                return slots[slot];
            }
            if (Equal(slots[slot], values)) {
                return slots[slot];
            }
        }
    }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffffu;

    // Must cover the same floats as Equal, or equal vertices would start at different slots and
    // not be joined. As both go by bits, 0.0 and -0.0 stay different.
    std::size_t Hash(const float* values) const
    {
        std::uint64_t hash = 0x9e3779b97f4a7c15ull;
        for (int i = 0; i < (withColours ? 9 : 6); ++i) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &values[i], sizeof bits);
            hash = (hash ^ bits) * 0xff51afd7ed558ccdull;
            // The slot is taken from the low bits, so the high bits are folded into them.
            hash ^= hash >> 32;
        }
        return static_cast<std::size_t>(hash);
    }

    bool Equal(std::uint32_t vertex, const float* values) const
    {
        const float* kept = &mesh.normalsAndVertices[6 * static_cast<std::size_t>(vertex)];
        if (std::memcmp(kept, values, 6 * sizeof(float)) != 0) {
            return false;
        }
        return !withColours || std::memcmp(&mesh.colors[3 * static_cast<std::size_t>(vertex)], values + 6,
                                           3 * sizeof(float)) == 0;
    }

    SShapeMesh& mesh;
    bool withColours;
    std::vector<std::uint32_t> slots;
};

// Expects the scene after post-processing, when a mesh holds one kind of primitive. `joined` must
// write to the same `mesh`, since the indices appended here count its vertices.
void Append(const aiScene& scene, const aiMesh& source, JoinedMesh& joined, SShapeMesh& mesh)
{
    if (!(source.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !source.HasNormals()) {
        return;  // points and lines: nothing to fill
    }
    // Stays white where the file gave no material colour.
    aiColor4D materialColour(1, 1, 1, 1);
    MaterialColour(scene, source, materialColour);
    // From the source's vertex numbers to those of the joined mesh.
    std::vector<std::uint32_t> index(source.mNumVertices);
    for (unsigned v = 0; v < source.mNumVertices; ++v) {
        const aiColor4D& c = source.HasVertexColors(0) ? source.mColors[0][v] : materialColour;
        index[v] = joined.Vertex(source.mNormals[v], source.mVertices[v], c);
    }
    for (unsigned f = 0; f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices == 3) {
            mesh.indices.insert(mesh.indices.end(),
                                {index[face.mIndices[0]], index[face.mIndices[1]], index[face.mIndices[2]]});
        }
    }
}

MeshFileResult Convert(const aiScene& scene, bool fileColours)
{
    auto mesh = std::make_unique<SShapeMesh>();
    const bool withColours = fileColours && HasOwnColours(scene);
    std::size_t vertices = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        vertices += scene.mMeshes[m]->mNumVertices;
    }
    // Room for the case that no two vertices are equal; what joining saved is given back below.
    mesh->normalsAndVertices.reserve(6 * vertices);
    mesh->colors.reserve(withColours ? 3 * vertices : 0);
    JoinedMesh joined(*mesh, withColours, vertices);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        Append(scene, *scene.mMeshes[m], joined, *mesh);
    }
    mesh->normalsAndVertices.shrink_to_fit();
    mesh->colors.shrink_to_fit();
    if (mesh->indices.empty()) {
        return {nullptr, "the file holds no triangles"};
    }
    // The pieces copy or take over the arrays, so the result needs nothing of the scene.
    return {std::make_shared<SMeshPieces>(CutIntoPieces(std::move(*mesh), kPieceTriangles)), {}};
}

} // namespace

MeshFileResult ReadMeshFile(const std::string& path, bool fileColours, std::size_t maxTriangles)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {nullptr, std::filesystem::exists(path, error) ? "not a regular file" : "no such file"};
    }
    try {
        // Owns the scene, which goes with it on return; Convert therefore has to finish copying
        // before then.
        Assimp::Importer importer;
        // Makes the sorting step below drop points and lines instead of giving them meshes of
        // their own.
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // Read first and count, so that an oversized mesh is refused before the costly steps.
        const aiScene* scene = importer.ReadFile(path, 0);
        if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
            const char* why = importer.GetErrorString();
            // The text belongs to the importer and is copied into the result before the importer
            // goes.
            return {nullptr, why != nullptr && *why != '\0' ? why : "not a mesh file"};
        }
        const std::size_t triangles = TriangleCount(*scene);
        if (triangles > maxTriangles) {
            return {nullptr, std::to_string(triangles) + " triangles, more than the " +
                                 std::to_string(maxTriangles) + " a mesh may have"};
        }
        // PreTransformVertices applies the nodes' transforms to the vertices, so Convert can go
        // through the meshes without walking the node tree.
        unsigned steps = aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_PreTransformVertices;
        if (!EveryMeshHasNormals(*scene)) {
            steps |= aiProcess_GenNormals;
        }
        scene = importer.ApplyPostProcessing(steps);
        if (scene == nullptr) {
            return {nullptr, importer.GetErrorString()};
        }
        return Convert(*scene, fileColours);
    } catch (const std::bad_alloc&) {
        return {nullptr, "not enough memory to read it"};
    }
}

} // namespace kinovo::mesh
