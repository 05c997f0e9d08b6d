/*
 * Finds the mesh-file shapes in a geometry's tree of bodies, then either lists the files they name
 * or reads those files into the shapes. Both jobs use the same walk and the same path resolution,
 * so the paths listed for watching are the ones that are read. Shapes without a mesh name are
 * passed over in both.
 */
#include "document/GeometryMeshes.h"

#include "geometry/SBody.h"
#include "geometry/SGeometry.h"
#include "geometry/SModule.h"
#include "geometry/SShape.h"
#include "mesh/MeshCache.h"
#include "support/Log.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace kinovo {
namespace {

// Visits a body's own shapes, then those of its components, then its children depth first. The
// order of MeshFilePaths follows from this walk.
void ForEachMeshShape(const SBody& body, const std::function<void(SXof&)>& visit)
{
    const auto visitShapes = [&visit](const std::vector<std::unique_ptr<SShape>>& shapes) {
        for (const std::unique_ptr<SShape>& shape : shapes) {
            if (auto* mesh = dynamic_cast<SXof*>(shape.get())) {
                visit(*mesh);
            }
        }
    };
    visitShapes(body.shapes);
    for (const std::unique_ptr<SGeometry>& component : body.components) {
        visitShapes(component->shapes);
    }
    for (const std::unique_ptr<SBody>& child : body.children) {
        ForEachMeshShape(*child, visit);
    }
}

void ForEachMeshShape(const SModule& geometry, const std::function<void(SXof&)>& visit)
{
    for (const std::unique_ptr<SBody>& body : geometry.bodies) {
        ForEachMeshShape(*body, visit);
    }
}

} // namespace

// For "models/arm.txt" and the name "parts\link.stl" the result is "models/parts/link.stl".
// Normalizing folds "." and ".." by text alone, without looking at the disk, so equal files named
// differently can match as strings.
std::string MeshFilePath(const std::string& geometryPath, const std::string& meshName)
{
    std::string relative = meshName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return (std::filesystem::path(geometryPath).parent_path() / relative).lexically_normal().string();
}

std::vector<std::string> MeshFilePaths(const SModule& geometry, const std::string& geometryPath)
{
    std::vector<std::string> paths;
    ForEachMeshShape(geometry, [&](const SXof& shape) {
        if (shape.meshFile.Path().empty()) {
            return;
        }
        std::string path = MeshFilePath(geometryPath, shape.meshFile.Path());
        // A linear search drops repeats yet keeps the order of first mention, which a sorted set
        // would lose.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(std::move(path));
        }
    });
    return paths;
}

void ReadMeshFiles(SModule& geometry, const std::string& geometryPath)
{
    std::set<std::string> reported;  // one line per file, however many shapes name it
    ForEachMeshShape(geometry, [&](SXof& shape) {
        // The old mesh goes first, so a shape whose file name is empty or whose file cannot be
        // read does not keep an earlier mesh.
        shape.SetMesh(nullptr);
        if (shape.meshFile.Path().empty()) {
            return;
        }
        const std::string path = MeshFilePath(geometryPath, shape.meshFile.Path());
        mesh::MeshFileResult read = mesh::MeshCache::Shared().Read(path, !shape.colorGiven);
        if (read.mesh) {
            shape.SetMesh(std::move(read.mesh));
        } else if (reported.insert(path).second) {
            LogLine("Mesh file " + path + " not read: " + read.error + "; the shape is not drawn.");
        }
    });
}

} // namespace kinovo
