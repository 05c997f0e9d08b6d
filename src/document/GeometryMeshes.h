#pragma once
// The mesh files a geometry names, found beside the geometry file and read into its
// mesh-file shapes once the file is parsed.

#include <string>
#include <vector>

class SModule;

namespace kinovo {

// Where a mesh name of the geometry file points: relative to the geometry file's folder,
// with "\" as the folder separator (the geometry grammar allows no "/" in names).
std::string MeshFilePath(const std::string& geometryPath, const std::string& meshName);

// Every mesh file the geometry's shapes name, resolved, each once, in file order.
std::vector<std::string> MeshFilePaths(const SModule& geometry, const std::string& geometryPath);

// Reads the mesh of every mesh-file shape (through the shared cache). A mesh that cannot
// be read leaves its shape without one, drawn as nothing, and writes one log line naming
// the file and the reason; the geometry stays loaded either way.
void ReadMeshFiles(SModule& geometry, const std::string& geometryPath);

} // namespace kinovo
