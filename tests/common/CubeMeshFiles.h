/*
 * Writes the same cube in each format from one table of faces, so readers of different formats can
 * be compared on equal geometry. CubeTriangles makes the twelve triangles; the STL and OBJ writers
 * use them directly, while PLY, .x and glTF go through CubeQuadCorners, which joins the triangles
 * back into quads. The text formats print coordinates with the stream's default six significant
 * digits, whereas binary STL and the glTF buffer hold the floats' own bytes in the host's byte
 * order. The writers return nothing, so a path that cannot be opened shows only when the mesh is
 * read back.
 */
#pragma once
// A cube written as mesh files of several formats, for the tests of reading and drawing
// meshes: the same part as ASCII STL, binary STL, OBJ (with or without normals, with or
// without an MTL colour), PLY, DirectX .x and glTF (buffer embedded).

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace kinovo::test {

// The order of the corners carries the winding, and the one normal holds for all three of them.
struct CubeTriangle {
    std::array<float, 3> normal;
    std::array<std::array<float, 3>, 3> corners;
};

// The twelve triangles of a cube of edge `edge` centred on the origin, wound outward.
inline std::array<CubeTriangle, 12> CubeTriangles(float edge)
{
    // The corners lie at plus and minus h: an edge of 2 gives coordinates of -1 and 1.
    const float h = edge / 2;
    // Each face: its normal and its four corners counter-clockwise seen from outside.
    const std::array<std::pair<std::array<float, 3>, std::array<std::array<float, 3>, 4>>, 6> faces{{
        {{0, 0, 1}, {{{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}}},
        {{0, 0, -1}, {{{-h, h, -h}, {h, h, -h}, {h, -h, -h}, {-h, -h, -h}}}},
        {{1, 0, 0}, {{{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}}}},
        {{-1, 0, 0}, {{{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}}},
        {{0, 1, 0}, {{{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}}}},
        {{0, -1, 0}, {{{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}}},
    }};
    std::array<CubeTriangle, 12> triangles{};
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto& [normal, c] = faces[f];
        // Each quad is split along the diagonal c[0]-c[2], and both halves keep its winding. Face
        // f lands at 2f and 2f + 1, so face 2 gives triangles 4 and 5. CubeQuadCorners relies on
        // this order and on this diagonal.
        triangles[2 * f] = {normal, {c[0], c[1], c[2]}};
        triangles[2 * f + 1] = {normal, {c[0], c[2], c[3]}};
    }
    return triangles;
}

inline void WriteCubeStlAscii(const std::string& path, float edge)
{
    std::ofstream out(path);
    out << "solid cube\n";
    for (const CubeTriangle& t : CubeTriangles(edge)) {
        out << "  facet normal " << t.normal[0] << ' ' << t.normal[1] << ' ' << t.normal[2] << "\n    outer loop\n";
        for (const auto& c : t.corners) {
            out << "      vertex " << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
        }
        out << "    endloop\n  endfacet\n";
    }
    out << "endsolid cube\n";
}

inline void WriteCubeStlBinary(const std::string& path, float edge)
{
    std::ofstream out(path, std::ios::binary);
    // The rest of the 80 bytes is zero-filled by the initialiser. The text must not begin with
    // "solid", by which many readers recognise an ASCII STL.
    const char header[80] = "binary cube";
    out.write(header, sizeof header);
    // Must equal the number of records that follow. The whole file is 80 + 4 + 12 x 50 = 684
    // bytes, and readers often check the size against this count.
    const std::uint32_t count = 12;
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    for (const CubeTriangle& t : CubeTriangles(edge)) {
        // Three 4-byte floats. Binary STL is little-endian, so copying memory gives a valid file
        // on a little-endian host.
        out.write(reinterpret_cast<const char*>(t.normal.data()), 12);
        for (const auto& c : t.corners) {
            out.write(reinterpret_cast<const char*>(c.data()), 12);
        }
        // These two bytes end every record and bring it to 12 + 36 + 2 = 50 bytes; without them
        // the following triangles would be read out of step.
        const std::uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), sizeof attributes);
    }
}

// An OBJ of the cube; with `mtlColour` its faces use a material of that diffuse colour,
// written to an MTL file beside it.
inline void WriteCubeObj(const std::string& path, float edge, bool withNormals, const float* mtlColour = nullptr)
{
    std::ofstream out(path);
    if (mtlColour != nullptr) {
        // "dir/part.obj" gives "dir/part.mtl"; a path without any dot simply gets ".mtl" added.
        const std::string mtlPath = path.substr(0, path.rfind('.')) + ".mtl";
        std::ofstream mtl(mtlPath);
        mtl << "newmtl paint\nKd " << mtlColour[0] << ' ' << mtlColour[1] << ' ' << mtlColour[2] << '\n';
        // Only the file name is written, since the library is looked up beside the OBJ. Without a
        // slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        out << "mtllib " << mtlPath.substr(mtlPath.rfind('/') + 1) << "\nusemtl paint\n";
    }
    // Corners are not shared, so there are 36 vertices, numbered on through all the faces. OBJ
    // counts from 1, hence the increment before use.
    int vertex = 0;
    for (const CubeTriangle& t : CubeTriangles(edge)) {
        for (const auto& c : t.corners) {
            out << "v " << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
        }
        if (withNormals) {
            out << "vn " << t.normal[0] << ' ' << t.normal[1] << ' ' << t.normal[2] << '\n';
        }
    }
    for (int f = 0; f < 12; ++f) {
        out << 'f';
        for (int corner = 0; corner < 3; ++corner) {
            out << ' ' << ++vertex;
            if (withNormals) {
                // One normal was written per triangle, in the same order, so all three corners
                // name normal f + 1: the second face reads "f 4//2 5//2 6//2".
                out << "//" << f + 1;
            }
        }
        out << '\n';
    }
}

// The cube's faces as quads: four corners each, counter-clockwise from outside.
inline std::array<std::array<float, 3>, 24> CubeQuadCorners(float edge)
{
    std::array<std::array<float, 3>, 24> corners{};
    const auto triangles = CubeTriangles(edge);
    for (std::size_t f = 0; f < 6; ++f) {
        // Undoes the split made in CubeTriangles: the first triangle holds corners 0, 1 and 2 of
        // the quad, and the last corner of the second is corner 3. Face 1 takes triangles 2 and 3
        // and fills entries 4 to 7.
        corners[4 * f] = triangles[2 * f].corners[0];
        corners[4 * f + 1] = triangles[2 * f].corners[1];
        corners[4 * f + 2] = triangles[2 * f].corners[2];
        corners[4 * f + 3] = triangles[2 * f + 1].corners[2];
    }
    return corners;
}

inline void WriteCubePly(const std::string& path, float edge)
{
    std::ofstream out(path);
    out << "ply\nformat ascii 1.0\nelement vertex 24\nproperty float x\nproperty float y\nproperty float z\n"
           "element face 6\nproperty list uchar int vertex_indices\nend_header\n";
    for (const auto& c : CubeQuadCorners(edge)) {
        out << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
    }
    for (int f = 0; f < 6; ++f) {
        // The leading 4 is the length of the list and the indices count from 0: face 2 is "4 8 9
        // 10 11".
        out << "4 " << 4 * f << ' ' << 4 * f + 1 << ' ' << 4 * f + 2 << ' ' << 4 * f + 3 << '\n';
    }
}

inline void WriteCubeX(const std::string& path, float edge)
{
    std::ofstream out(path);
    out << "xof 0303txt 0032\nMesh cube {\n 24;\n";
    const auto corners = CubeQuadCorners(edge);
    for (std::size_t v = 0; v < corners.size(); ++v) {
        // In .x text each number ends with a semicolon, list entries are parted by commas and the
        // list itself ends with one more semicolon, so the last vertex line ends in ";;".
        out << ' ' << corners[v][0] << ';' << corners[v][1] << ';' << corners[v][2] << ';'
            << (v + 1 < corners.size() ? ",\n" : ";\n");
    }
    out << " 6;\n";
    for (int f = 0; f < 6; ++f) {
        out << " 4;" << 4 * f << ',' << 4 * f + 1 << ',' << 4 * f + 2 << ',' << 4 * f + 3 << ';'
            << (f < 5 ? ",\n" : ";\n");
    }
    out << "}\n";
}

inline std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended over the
        // rest of the group.
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        group |= left > 1 ? static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8 : 0u;
        group |= left > 2 ? static_cast<std::uint8_t>(bytes[i + 2]) : 0u;
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        // A short last group is padded to four characters: the two bytes "Ma" form 0x4D6100, whose
        // digits 19, 22 and 4 give "TWE" and then "=".
        text += left > 1 ? digits[(group >> 6) & 63] : '=';
        text += left > 2 ? digits[group & 63] : '=';
    }
    return text;
}

// glTF 2.0 with positions and indices in an embedded buffer and no normals.
inline void WriteCubeGltf(const std::string& path, float edge)
{
    // Positions come first, 24 x 12 = 288 bytes, then 36 two-byte indices, 72 bytes. The offsets,
    // lengths and counts in the JSON below are fixed to this layout and must change with it.
    std::string buffer;
    for (const auto& c : CubeQuadCorners(edge)) {
        buffer.append(reinterpret_cast<const char*>(c.data()), 12);
    }
    for (std::uint16_t f = 0; f < 6; ++f) {
        // The quad as two triangles, corners 0, 1, 2 and 0, 2, 3, both with the winding of the
        // quad.
        const std::uint16_t quad[6] = {static_cast<std::uint16_t>(4 * f), static_cast<std::uint16_t>(4 * f + 1),
                                       static_cast<std::uint16_t>(4 * f + 2), static_cast<std::uint16_t>(4 * f),
                                       static_cast<std::uint16_t>(4 * f + 2), static_cast<std::uint16_t>(4 * f + 3)};
        buffer.append(reinterpret_cast<const char*>(quad), sizeof quad);
    }
    // glTF requires the bounds of the position accessor, and for a centred cube they are -h and h
    // on each axis.
    const float h = edge / 2;
    std::ofstream out(path);
    out << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
        << R"("buffers":[{"byteLength":)" << buffer.size()
        << R"(,"uri":"data:application/octet-stream;base64,)" << Base64(buffer) << R"("}],)"
        << R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":288},)"
        << R"({"buffer":0,"byteOffset":288,"byteLength":72}],)"
        << R"("accessors":[{"bufferView":0,"componentType":5126,"count":24,"type":"VEC3","min":[)" << -h << ','
        << -h << ',' << -h << R"(],"max":[)" << h << ',' << h << ',' << h << R"(]},)"
        << R"({"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}]})";
}

} // namespace kinovo::test
