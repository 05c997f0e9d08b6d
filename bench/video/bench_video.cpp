// Encoding speed: 300 frames (10 s at 30 fps) of 640 x 480 with a disc moving across a
// dark background, roughly what an animation gives the encoder. fps = frames per second
// of wall time, encoder and file writing included.

#include "video/VideoEncoder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 300;

// Fills one tightly packed frame of 4 bytes per pixel; the buffer must already hold kWidth *
// kHeight * 4 bytes, as nothing is resized here.
void DrawFrame(std::vector<std::uint8_t>& pixels, int frame)
{
    // The centre stays within 120..520 across and 120..360 down, so the disc of radius 40 never
    // leaves the picture; frame 0 puts it at (320, 360).
    const double cx = kWidth / 2 + 200 * std::sin(frame * 0.05);
    const double cy = kHeight / 2 + 120 * std::cos(frame * 0.07);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 40 * 40;
            p[0] = inside ? 40 : 20;
            p[1] = inside ? 40 : 20;
            p[2] = inside ? 220 : 20;
            p[3] = 255;
        }
    }
}

void BM_Encode(benchmark::State& state, const char* extension)
{
    // All frames are drawn before the timed loop so that drawing costs no measured time; this
    // holds 300 * 1,228,800 bytes, about 369 MB.
    std::vector<std::vector<std::uint8_t>> frames(kFrames, std::vector<std::uint8_t>(kWidth * kHeight * 4));
    for (int i = 0; i < kFrames; ++i) {
        DrawFrame(frames[static_cast<std::size_t>(i)], i);
    }
    // The process id keeps concurrent runs from writing to the same file; iterations within a run
    // share the path.
    const std::string path = "/tmp/kinovo-bench-video-" + std::to_string(::getpid()) + extension;
    std::string codec;
    for (auto _ : state) {
        // A fresh encoder per iteration puts opening and finishing the file inside the measured
        // time.
        kinovo::video::SVideoEncoder encoder;
        std::string error;
        if (!encoder.Open(path, kinovo::video::VideoSettings{kWidth, kHeight, 30}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        codec = encoder.CodecName();
        for (const auto& pixels : frames) {
            if (!encoder.AddFrame(pixels.data(), kWidth, kHeight, kWidth * 4, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        if (!encoder.Finish(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::remove(path.c_str());
    state.SetLabel(codec);
    // kIsRate divides the total by elapsed time, so two iterations count as 600 frames;
    // UseRealTime below makes that wall time.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Encode, mp4, ".mp4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Encode, webm, ".webm")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
