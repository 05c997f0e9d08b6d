// A video of the pendulum example end to end: 10 s of its run at 30 frames per second,
// 640 x 480, each frame posed between rows, drawn offscreen, read back and encoded (the
// work of "Save view as video" and kinovo-run --video). Needs a display with GL: run under
// xvfb-run (Mesa's software renderer). The figure to read is frames/s.

#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "document/VideoFrames.h"
#include "render/OffscreenFrame.h"
#include "render/S3DView_GL.h"
#include "render/SDocumentScene.h"
#include "render/VideoExport.h"


#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class SceneHost : public HeadlessHost {
public:
    void BuildScene(SModule* geometry) override { scene.BuildScene(geometry); }
    void SetSceneFrustum(double front, double back, double fov) override { scene.SetSceneFrustum(front, back, fov); }
    SDocumentScene scene;
};

// The pendulum example after its run of 10 s.
struct PendulumRun {
    PendulumRun() : document(host)
    {
        document.OnNewDocument();
        if (!document.OnOpenDocument(std::string(KINOVO_EXAMPLES) + "/pendulum/pendulum.qvp") ||
            !document.OnStart(StartAnswer::CreateNewDataSet) || !host.WaitForRunEnd(document)) {
            std::fprintf(stderr, "the pendulum example did not run\n");
            std::abort();
        }
        frames = kinovo::VideoFramesOf(document, 30);
    }
    SceneHost host;
    CQuorvaDoc document;
    std::vector<kinovo::VideoFrame> frames;
};

PendulumRun& Pendulum()
{
    static PendulumRun run;
    return run;
}

void CountFrames(benchmark::State& state, std::size_t frames)
{
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

void BM_PendulumVideoEndToEnd(benchmark::State& state, const char* name)
{
    PendulumRun& run = Pendulum();
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    S3DView_GL camera(run.host.scene.Scene());
    camera.resetCamera();
    SVideoExportJob job;
    job.path = path;
    job.width = 640;
    job.height = 480;
    job.framesPerSecond = 30;
    job.frameCount = static_cast<int>(run.frames.size());
    job.poseFrame = [&run](int k) { kinovo::PoseForFrame(run.document, run.frames[static_cast<std::size_t>(k)]); };
    for (auto _ : state) {
        std::string error;
        if (ExportVideo(camera, job, error) != VideoExportEnd::Written) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::filesystem::remove(path);
    CountFrames(state, run.frames.size());
}
BENCHMARK_CAPTURE(BM_PendulumVideoEndToEnd, mp4, "kinovo-bench.mp4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PendulumVideoEndToEnd, webm, "kinovo-bench.webm")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames without the encoder: posing, drawing and reading back alone.
void BM_PendulumFramesWithoutEncoding(benchmark::State& state)
{
    PendulumRun& run = Pendulum();
    S3DView_GL camera(run.host.scene.Scene());
    camera.resetCamera();
    SOffscreenFrame frame(640, 480);
    if (!frame.Begin(camera)) {
        state.SkipWithError("no offscreen frame");
        return;
    }
    for (auto _ : state) {
        for (const kinovo::VideoFrame& moment : run.frames) {
            kinovo::PoseForFrame(run.document, moment);
            frame.DrawFrame(camera);
            benchmark::DoNotOptimize(frame.Image().constBits());
        }
    }
    frame.End(camera);
    CountFrames(state, run.frames.size());
}
BENCHMARK(BM_PendulumFramesWithoutEncoding)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
