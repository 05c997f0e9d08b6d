// Components' shapes and mesh files in the scene: drawn where the camera maths put them,
// through the recording interface and for real, offscreen.

#include "PixelProbe.h"
#include "common/CubeMeshFiles.h"
#include "common/LogCapture.h"

#include "document/GeometryMeshes.h"
#include "geometry/SBody.h"
#include "geometry/SModule.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SShape.h"
#include "geometry/SParser.h"
#include "render/OffscreenFrame.h"
#include "render/SGLRecorder.h"
#include "render/SceneBounds.h"
#include "render/ViewAll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// A rectangle in pixel edges with y running downward. It starts inside out, so the first point
// sets all four sides; a black picture leaves left greater than right.
struct Box {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;  // pixel edges
};

// The lit pixels' extent.
Box LitBox(const QImage& image)
{
    Box box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is masked off, so an opaque black pixel counts as unlit.
            if ((image.pixel(x, y) & 0xffffff) != 0) {
                box.left = std::min<double>(box.left, x);
                // A pixel covers x to x + 1: if column 10 alone is lit, the box runs from 10 to
                // 11. This makes it comparable with projected corners, which are not whole pixels.
                box.right = std::max<double>(box.right, x + 1);
                box.top = std::min<double>(box.top, y);
                box.bottom = std::max<double>(box.bottom, y + 1);
            }
        }
    }
    return box;
}

// The extent of a box's eight corners as the camera projects them: the silhouette of a
// convex part is the hull of its projected corners.
Box ProjectedBox(const S3DView_GL& camera, const std::array<double, 3>& centre, const std::array<double, 3>& half,
                 int width, int height)
{
    Box box;
    // Each bit of the number picks a side on one axis: corner 5, binary 101, is +x, -y, +z.
    for (int corner = 0; corner < 8; ++corner) {
        const std::array<double, 3> p{centre[0] + ((corner & 1) ? half[0] : -half[0]),
                                      centre[1] + ((corner & 2) ? half[1] : -half[1]),
                                      centre[2] + ((corner & 4) ? half[2] : -half[2])};
        // Radius 0 turns the disc prediction into the projection of a point; its centre is what is
        // used.
        const Disc at = PredictedDisc(camera, p, 0, width, height);
        box.left = std::min(box.left, at.x);
        box.right = std::max(box.right, at.x);
        box.top = std::min(box.top, at.y);
        box.bottom = std::max(box.bottom, at.y);
    }
    return box;
}

// Writes mesh files and a geometry into a temporary directory, loads them into a scene and draws
// it offscreen. A test writes its meshes first, then calls LoadGeometry, then Frame, and can
// repeat this with other contents.
class MeshSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinovo-meshscene-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // For the case whose mesh lies in a subfolder.
        std::filesystem::create_directory(folder + "/parts");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string File(const std::string& name) const { return folder + "/" + name; }

    // Reads a geometry whose module body holds one body with `items`, and its meshes.
    void LoadGeometry(const std::string& items)
    {
        const std::string path = File("model.geo");
        // The stream is a temporary, so the text is flushed and the file closed before it is
        // opened for reading. A second load overwrites the same file.
        std::ofstream(path) << "module m {\n body b {\n" << items << "\n }\n}\n";
        std::ifstream in(path);
        SParser parser(in, path);
        // A failed parse leaves the helper here, so no scene is built from its module.
        ASSERT_EQ(parser.Parse(module, handler), 0);
        // Given the geometry's path, because the shapes name their files relative to it. This
        // comes before build, which takes the meshes from the module.
        kinovo::ReadMeshFiles(*module, path);
        scene.build(*module);
        // Tests load several geometries in turn; resetting makes their pictures comparable.
        camera.resetCamera();
    }

    // Draws with one band unless told otherwise, and reports a problem with the offscreen frame
    // before rendering, so that it is not mistaken for an empty picture.
    QImage Frame(int bands = 1)
    {
        SOffscreenFrame frame(kWidth, kHeight);
        frame.UseBands(bands);
        EXPECT_EQ(frame.Problem().toStdString(), "");
        return frame.Render(camera);
    }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    std::string folder;
    SNumberHandler handler;
    std::unique_ptr<SModule> module;
    // Declared after the module it is built from and before the camera that refers to it, so
    // destruction runs camera, scene, module.
    S3D_GL scene;
    S3DView_GL camera{scene};
};

// The %s takes the file name. Position and colour match the predictions and the search for red
// pixels.
const char* const kRedCubeAt = "component parts { xof { file %s point { 1, 0.6, 0 } color { 1, 0, 0 } } }";

std::string RedCube(const std::string& file)
{
    char text[256];
    // snprintf cuts the text at 255 characters; the short names used here stay far below that.
    std::snprintf(text, sizeof text, kRedCubeAt, file.c_str());
    return text;
}

struct MeshCase {
    const char* name;
    // May contain a backslash, as a geometry file can.
    const char* file;  // as the geometry file names it
    std::function<void(const std::string&, float)> write;
};

class MeshFormatsInScene : public MeshSceneTest, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(MeshFormatsInScene, CubeLandsWhereTheCameraMathsPutIt)
{
    std::string onDisk = GetParam().file;
    // The file is written with forward slashes while the geometry keeps the name as given, so
    // parts\cube.stl is found when the reader treats the backslash as a separator.
    std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
    GetParam().write(File(onDisk), 1.0f);
    LoadGeometry(RedCube(GetParam().file));
    const Box seen = LitBox(Frame());
    // An edge of 1 reaches 0.5 from the centre on each axis.
    const Box predicted = ProjectedBox(camera, {1, 0.6, 0}, {0.5, 0.5, 0.5}, kWidth, kHeight);
    EXPECT_NEAR(seen.left, predicted.left, 1.0);
    EXPECT_NEAR(seen.right, predicted.right, 1.0);
    EXPECT_NEAR(seen.top, predicted.top, 1.0);
    EXPECT_NEAR(seen.bottom, predicted.bottom, 1.0);
}

// Three formats are enough here to cover text, binary in a subfolder, and a mesh whose normals
// have to be generated.
INSTANTIATE_TEST_SUITE_P(
    Formats, MeshFormatsInScene,
    ::testing::Values(MeshCase{"AsciiStl", "cube.stl", kinovo::test::WriteCubeStlAscii},
                      MeshCase{"BinaryStlInAFolder", "parts\\cube.stl", kinovo::test::WriteCubeStlBinary},
                      MeshCase{"ObjWithoutNormals", "cube.obj",
                               [](const std::string& p, float e) { kinovo::test::WriteCubeObj(p, e, false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshSceneTest, BinaryAndAsciiStlOfOnePartDrawTheSamePicture)
{
    kinovo::test::WriteCubeStlAscii(File("ascii.stl"), 1.0f);
    kinovo::test::WriteCubeStlBinary(File("binary.stl"), 1.0f);
    LoadGeometry(RedCube("ascii.stl"));
    const QImage ascii = Frame();
    LoadGeometry(RedCube("binary.stl"));
    const QImage binary = Frame();
    // Rules out that the pictures agree because both are black.
    EXPECT_GT(LitPixels(ascii), 1000);
    EXPECT_EQ(DifferentPixels(ascii, binary), 0);
}

TEST_F(MeshSceneTest, ScaleStretchesTheMeshAlongItsOwnAxes)
{
    kinovo::test::WriteCubeStlAscii(File("cube.stl"), 1.0f);
    LoadGeometry("component parts { xof { file cube.stl point { 0, 0, 0 } scale { 3, 1, 1 } } }");
    const Box seen = LitBox(Frame());
    // Scaling by 3 along x turns the half edge of 0.5 into 1.5; the other two axes keep 0.5.
    const Box predicted = ProjectedBox(camera, {0, 0, 0}, {1.5, 0.5, 0.5}, kWidth, kHeight);
    EXPECT_NEAR(seen.left, predicted.left, 1.0);
    EXPECT_NEAR(seen.right, predicted.right, 1.0);
    EXPECT_NEAR(seen.top, predicted.top, 1.0);
}

// A mesh takes part in View All with its own box, scaled and placed as it is drawn.
TEST_F(MeshSceneTest, AMeshJoinsTheScenesBounds)
{
    kinovo::test::WriteCubeStlAscii(File("cube.stl"), 1.0f);
    LoadGeometry("component parts { xof { file cube.stl point { 2, 1, 0 } scale { 3, 1, 1 } } }");
    const SBounds box = SceneBounds(scene);
    ASSERT_FALSE(box.empty);
    // Along x the box is 2 plus or minus 3 * 0.5, so 0.5 to 3.5. Along y it is 1 plus or minus
    // 0.5, and along z plus or minus 0.5.
    const double low[3] = {0.5, 0.5, -0.5};
    const double high[3] = {3.5, 1.5, 0.5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.low[i], low[i], 1e-6) << i;
        EXPECT_NEAR(box.high[i], high[i], 1e-6) << i;
    }
    // Framed, the stretched cube sits in the middle of the picture.
    ASSERT_TRUE(kinovo::FrameBounds(camera, box, static_cast<double>(kWidth) / kHeight));
    const Box seen = LitBox(Frame());
    EXPECT_NEAR((seen.left + seen.right) / 2, kWidth / 2.0, 1.5);
    EXPECT_NEAR((seen.top + seen.bottom) / 2, kHeight / 2.0, 1.5);
    // A centred cube could still overflow the picture on both sides, so the left and right edges
    // are checked as well.
    EXPECT_GT(seen.left, 0);
    EXPECT_LT(seen.right, kWidth);
}

TEST_F(MeshSceneTest, ComponentSphereLandsWhereTheCameraMathsPutIt)
{
    // Same place and size as the ball in the animation view's tests, but given as a component's
    // shape.
    LoadGeometry("component ball { sphere { radius 0.5 point { 1, 0.6, 0 } color { 1, 0, 0 } } }");
    const Disc seen = RedDisc(Frame());
    const Disc predicted = PredictedDisc(camera, {1, 0.6, 0}, 0.5, kWidth, kHeight);
    EXPECT_NEAR(seen.x, predicted.x, 1.0);
    EXPECT_NEAR(seen.y, predicted.y, 1.0);
    EXPECT_NEAR(seen.radius, predicted.radius, 1.0);
}

TEST_F(MeshSceneTest, FileColoursAreDrawnOnlyWhereTheShapeGivesNone)
{
    const float blue[3] = {0, 0, 1};
    kinovo::test::WriteCubeObj(File("painted.obj"), 1.0f, true, blue);
    const auto bluest = [](const QImage& image) {
        int blueOnly = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Red and green must be exactly 0, so a white or grey pixel does not count; the
                // threshold of 30 leaves out nearly black ones.
                blueOnly += qBlue(p) > 30 && qRed(p) == 0 && qGreen(p) == 0 ? 1 : 0;
            }
        }
        return blueOnly;
    };
    // The shape gives no colour, so the file's own is used.
    LoadGeometry("component parts { xof { file painted.obj } }");
    EXPECT_GT(bluest(Frame()), 1000) << "the MTL colour";
    // The same file again, now with a colour in the shape: no purely blue pixel may remain.
    LoadGeometry("component parts { xof { file painted.obj color { 1, 0, 0 } } }");
    const QImage red = Frame();
    EXPECT_EQ(bluest(red), 0) << "the shape's own colour wins";
    EXPECT_GT(RedDisc(red).pixels, 1000);
}

TEST_F(MeshSceneTest, UnreadableMeshesAreLoggedAndTheRestDraws)
{
    // Begins like a text STL and breaks off in the middle of a vertex, so the failure comes while
    // parsing and not on opening.
    std::ofstream(File("corrupt.stl")) << "solid broken\n facet normal 0 0 1\n outer loop\n vertex 1 2\n";
    // Has to exist before LoadGeometry, because the messages are written while the meshes are
    // read.
    kinovo::test::LogCapture log;
    LoadGeometry("component parts { xof { file missing.stl } xof { file corrupt.stl } "
                 "sphere { radius 0.5 point { 1, 0.6, 0 } color { 1, 0, 0 } } }");
    const std::string text = log.Text();
    // The message carries the full path, although the geometry names just the file.
    EXPECT_NE(text.find("Mesh file " + File("missing.stl") + " not read: no such file"), std::string::npos) << text;
    EXPECT_NE(text.find("Mesh file " + File("corrupt.stl") + " not read: "), std::string::npos) << text;
    // The sphere stands after both broken shapes in the same component, so finding it shows that
    // reading and building went on past them.
    const Disc seen = RedDisc(Frame());
    const Disc predicted = PredictedDisc(camera, {1, 0.6, 0}, 0.5, kWidth, kHeight);
    EXPECT_NEAR(seen.x, predicted.x, 1.0);
    EXPECT_NEAR(seen.radius, predicted.radius, 1.0);
}

TEST_F(MeshSceneTest, RecordingShowsTheMeshScaledInItsShapeFrame)
{
    kinovo::test::WriteCubeStlAscii(File("cube.stl"), 1.0f);
    LoadGeometry("component parts { xof { file cube.stl scale { 2, 1, 0.5 } color { 0, 1, 0 } } }");
    // Notes each drawing call as text in place of drawing, so the order of calls can be checked
    // without a context.
    SGLRecorder gl;
    scene.drawScene(gl);
    const std::vector<std::string>& calls = gl.calls;
    // The cube has 24 vertices (4 for each of 6 faces) and 12 triangles.
    const auto at = std::find(calls.begin(), calls.end(), "DrawMesh(24 12)");
    ASSERT_NE(at, calls.end());
    // Two calls must come before it, or the iterators below would step in front of the list.
    ASSERT_GE(at - calls.begin(), 2);
    // The scale is the last call before the mesh, so it applies to the vertices first, along the
    // mesh's own axes, ahead of any earlier placement.
    EXPECT_EQ(*(at - 1), "Scalef(2 1 0.5)");
    EXPECT_EQ(*(at - 2), "Color3f(0 1 0)");
}

TEST_F(MeshSceneTest, ComponentsAreLeftOutWhenTheSceneDoesNotDrawThem)
{
    kinovo::test::WriteCubeStlAscii(File("cube.stl"), 1.0f);
    // Set before loading, because the test rebuilds the scene for a change of this flag.
    scene.drawComponents = false;
    LoadGeometry("component parts { xof { file cube.stl } sphere { radius 0.5 } }");
    EXPECT_EQ(LitPixels(Frame()), 0);
    scene.drawComponents = true;
    // The module still holds the mesh that was read, so a new build is enough and the file is not
    // read again.
    scene.build(*module);
    EXPECT_GT(LitPixels(Frame()), 1000);
}

TEST_F(MeshSceneTest, BandsAndPolygonModesDrawMeshesToo)
{
    // Large enough to be cut into pieces, so that bands skip some of them.
    std::ofstream out(File("grid.ply"));
    // 100 x 100 squares, each written as one face of four corners; split in two they make 20,000
    // triangles.
    const int n = 100;
    out << "ply\nformat ascii 1.0\nelement vertex " << (n + 1) * (n + 1)
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face " << n * n
        << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            // Spreads the sheet over -2 to 2 in x and -1.5 to 1.5 in y, in the plane z = 0.
            out << 0.04 * x - 2 << ' ' << 0.03 * y - 1.5 << " 0\n";
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int at = y * (n + 1) + x;
            // The corners go counterclockwise round the square. Rows are 101 long, so the first
            // face is 0, 1, 102, 101.
            out << "4 " << at << ' ' << at + 1 << ' ' << at + n + 2 << ' ' << at + n + 1 << '\n';
        }
    }
    // Closed by hand because the stream lives on to the end of the test, and buffered text would
    // be missing when the file is read.
    out.close();
    LoadGeometry("component sheet { xof { file grid.ply color { 1, 0, 0 } } }");
    // The cast to a reference throws if the shape is of another type, so a wrong path through the
    // module cannot pass unnoticed.
    const auto& sheet = dynamic_cast<const SXof&>(*module->bodies.at(0)->children.at(0)->components.at(0)->shapes.at(0));
    ASSERT_NE(sheet.mesh, nullptr);
    // With a single piece the comparison of bands would say nothing about skipping pieces.
    EXPECT_GT(sheet.mesh->pieces.size(), 1u);
    const QImage one = Frame(1);
    EXPECT_GT(LitPixels(one), 10000);
    EXPECT_EQ(DifferentPixels(Frame(4), one), 0) << "four bands draw what one context draws";

    kinovo::test::WriteCubeStlBinary(File("cube.stl"), 2.0f);
    LoadGeometry("component parts { xof { file cube.stl color { 1, 0, 0 } } }");
    const long solid = LitPixels(Frame());
    // Set after loading, and kept for the following frames because Frame does not reset the
    // camera.
    camera.polygonMode.Set(GL_LINE);
    const long lines = LitPixels(Frame());
    camera.polygonMode.Set(GL_POINT);
    const long points = LitPixels(Frame());
    EXPECT_GT(lines, 0);
    // Edges alone have to light less than a quarter of the filled cube's pixels, and corners fewer
    // still. Had a mode been ignored for meshes, the counts would be equal.
    EXPECT_LT(lines, solid / 4);
    EXPECT_GT(points, 0);
    EXPECT_LT(points, lines);
}

} // namespace
