#include "mesh/MeshFile.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace kinovo::mesh {
namespace {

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

void Append(const aiScene& scene, const aiMesh& source, bool withColours, SShapeMesh& mesh)
{
    if (!(source.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !source.HasNormals()) {
        return;  // points and lines: nothing to fill
    }
    aiColor4D materialColour(1, 1, 1, 1);
    MaterialColour(scene, source, materialColour);
    const auto first = static_cast<std::uint32_t>(mesh.VertexCount());
    for (unsigned v = 0; v < source.mNumVertices; ++v) {
        const aiVector3D& n = source.mNormals[v];
        const aiVector3D& p = source.mVertices[v];
        mesh.normalsAndVertices.insert(mesh.normalsAndVertices.end(), {n.x, n.y, n.z, p.x, p.y, p.z});
        if (withColours) {
            const aiColor4D& c = source.HasVertexColors(0) ? source.mColors[0][v] : materialColour;
            mesh.colors.insert(mesh.colors.end(), {c.r, c.g, c.b});
        }
    }
    for (unsigned f = 0; f < source.mNumFaces; ++f) {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices == 3) {
            mesh.indices.insert(mesh.indices.end(),
                                {first + face.mIndices[0], first + face.mIndices[1], first + face.mIndices[2]});
        }
    }
}

MeshFileResult Convert(const aiScene& scene, bool fileColours)
{
    auto mesh = std::make_shared<SShapeMesh>();
    const bool withColours = fileColours && HasOwnColours(scene);
    std::size_t vertices = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        vertices += scene.mMeshes[m]->mNumVertices;
    }
    mesh->normalsAndVertices.reserve(6 * vertices);
    mesh->colors.reserve(withColours ? 3 * vertices : 0);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        Append(scene, *scene.mMeshes[m], withColours, *mesh);
    }
    if (mesh->indices.empty()) {
        return {nullptr, "the file holds no triangles"};
    }
    return {std::move(mesh), {}};
}

} // namespace

MeshFileResult ReadMeshFile(const std::string& path, bool fileColours, std::size_t maxTriangles)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {nullptr, std::filesystem::exists(path, error) ? "not a regular file" : "no such file"};
    }
    try {
        Assimp::Importer importer;
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // Read first and count, so that an oversized mesh is refused before the costly steps.
        const aiScene* scene = importer.ReadFile(path, 0);
        if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
            const char* why = importer.GetErrorString();
            return {nullptr, why != nullptr && *why != '\0' ? why : "not a mesh file"};
        }
        const std::size_t triangles = TriangleCount(*scene);
        if (triangles > maxTriangles) {
            return {nullptr, std::to_string(triangles) + " triangles, more than the " +
                                 std::to_string(maxTriangles) + " a mesh may have"};
        }
        scene = importer.ApplyPostProcessing(aiProcess_Triangulate | aiProcess_SortByPType |
                                             aiProcess_PreTransformVertices | aiProcess_GenNormals |
                                             aiProcess_JoinIdenticalVertices);
        if (scene == nullptr) {
            return {nullptr, importer.GetErrorString()};
        }
        return Convert(*scene, fileColours);
    } catch (const std::bad_alloc&) {
        return {nullptr, "not enough memory to read it"};
    }
}

} // namespace kinovo::mesh
