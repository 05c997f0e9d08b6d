// Frame time of the scene in an 800 x 600 offscreen frame with the views' GL state, for a
// geometry of 1,000 shapes (a third each of spheres, cylinders and blocks). Needs a
// display with GL: run under xvfb-run (Mesa's software renderer uses every core).

#include "common/SphereStl.h"
#include "document/GeometryMeshes.h"
#include "geometry/SModule.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SParser.h"
#include "render/BandedFrames.h"
#include "render/OffscreenFrame.h"
#include "render/S3DView_GL.h"
#include "render/S3D_GL.h"

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Ten bodies of 100 shapes each on a 10 x 10 x 10 grid that fills the reset camera's view.
std::string ThousandShapes()
{
    std::ostringstream text;
    text << "module many {\n";
    for (int layer = 0; layer < 10; ++layer) {
        text << "  body layer" << layer << " {\n    point { 0, 0, " << -3 + 0.6 * layer << " }\n";
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 10; ++column) {
                const int n = 100 * layer + 10 * row + column;
                text << "    ";
                const double x = -2.7 + 0.6 * column;
                const double y = -2.7 + 0.6 * row;
                const char* color = "color { 0.8, 0.5, 0.2 }";
                switch (n % 3) {
                case 0:
                    text << "sphere { radius 0.2 point { " << x << ", " << y << ", 0 } " << color << " }\n";
                    break;
                case 1:
                    text << "cylinder { radius 0.15 length 0.4 point { " << x << ", " << y << ", 0 } " << color << " }\n";
                    break;
                default:
                    text << "block { xlength 0.3 ylength 0.3 zlength 0.3 point { " << x << ", " << y << ", 0 } " << color
                         << " }\n";
                    break;
                }
            }
        }
        text << "  }\n";
    }
    text << "}\n";
    return text.str();
}

struct ThousandShapeScene {
    ThousandShapeScene()
    {
        std::istringstream in(ThousandShapes());
        SParser parser(in, "many.geo");
        if (parser.Parse(module, handler) != 0 || !module) {
            std::fprintf(stderr, "the benchmark geometry did not parse\n");
            std::abort();
        }
        scene.build(*module);
    }
    SNumberHandler handler;
    std::unique_ptr<SModule> module;
    S3D_GL scene;
};

// Frames of `scene` at the reset camera, each finished before the next; false (and the
// benchmark skipped) without an offscreen frame. `bands` 0: as many as the views choose.
bool MeasureFrames(benchmark::State& state, S3D_GL& scene, int width, int height, bool cached, int bands)
{
    S3DView_GL camera(scene);
    camera.cachedShapes = cached;
    camera.resetCamera();
    SOffscreenFrame frame(width, height);
    frame.UseBands(bands);
    if (!frame.Problem().isEmpty() || !frame.Begin(camera)) {
        state.SkipWithError(("no offscreen frame: " + frame.Problem().toStdString()).c_str());
        return false;
    }
    for (auto _ : state) {
        frame.DrawFrame(camera);
        glFinish();
    }
    frame.End(camera);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    return true;
}

std::string ContextsLabel(const S3D_GL& scene, int bands)
{
    const int drawnBy = bands > 0 ? bands : SBandedFrames::BandsFor(scene);
    return std::to_string(drawnBy) + (drawnBy == 1 ? " context" : " contexts");
}

void FrameOf1000Shapes(benchmark::State& state, int width, int height, bool cached, int bands = 0)
{
    static ThousandShapeScene shapes;
    shapes.scene.quality.Set(static_cast<float>(state.range(0)) / 10.0f);
    if (MeasureFrames(state, shapes.scene, width, height, cached, bands)) {
        state.SetLabel("quality " + std::to_string(shapes.scene.quality.Get()).substr(0, 3) + ", " +
                       std::to_string(std::thread::hardware_concurrency()) + " cores, " +
                       ContextsLabel(shapes.scene, bands));
    }
}
// The views' path: unit meshes scaled per frame, the frame drawn in bands by as many
// contexts as the scene is worth.
void BM_FrameOf1000Shapes(benchmark::State& state)
{
    FrameOf1000Shapes(state, 800, 600, true);
}
BENCHMARK(BM_FrameOf1000Shapes)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same drawn by one context alone.
void BM_FrameOf1000ShapesOneContext(benchmark::State& state)
{
    FrameOf1000Shapes(state, 800, 600, true, 1);
}
BENCHMARK(BM_FrameOf1000ShapesOneContext)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// GLU's quadrics, a call per vertex, as the scene describes its drawing (one context).
void BM_FrameOf1000ShapesImmediate(benchmark::State& state)
{
    FrameOf1000Shapes(state, 800, 600, false, 1);
}
BENCHMARK(BM_FrameOf1000ShapesImmediate)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same in a 80 x 60 frame by one context: what the geometry costs without the pixels.
void BM_FrameOf1000ShapesTinyFrame(benchmark::State& state)
{
    FrameOf1000Shapes(state, 80, 60, true, 1);
}
BENCHMARK(BM_FrameOf1000ShapesTinyFrame)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sphere of 250,632 triangles read from a binary STL, filling most of the frame.
struct MeshScene {
    MeshScene()
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        WriteSphereStl((folder / "kinovo-bench-mesh.stl").string(), 354);
        const std::string geometry = (folder / "kinovo-bench-mesh.geo").string();
        std::ofstream(geometry) << "module m { body b { component c { xof { file kinovo-bench-mesh.stl "
                                   "scale { 2.5, 2.5, 2.5 } color { 0.8, 0.5, 0.2 } } } } }\n";
        std::ifstream in(geometry);
        SParser parser(in, geometry);
        if (parser.Parse(module, handler) != 0 || !module) {
            std::fprintf(stderr, "the benchmark geometry did not parse\n");
            std::abort();
        }
        kinovo::ReadMeshFiles(*module, geometry);
        scene.build(*module);
    }
    SNumberHandler handler;
    std::unique_ptr<SModule> module;
    S3D_GL scene;
};

void BM_FrameOfAMeshOf250kTriangles(benchmark::State& state)
{
    static MeshScene mesh;
    const int bands = static_cast<int>(state.range(0));
    if (MeasureFrames(state, mesh.scene, 800, 600, true, bands)) {
        state.SetLabel(ContextsLabel(mesh.scene, bands));
    }
}
// 0: as many contexts as the views would choose.
BENCHMARK(BM_FrameOfAMeshOf250kTriangles)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
