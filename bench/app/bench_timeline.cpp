// The cost of the event marks in a frame of playback: the playback slider moved one row
// and painted, with 10,000 event marks and with none (the difference is what the marks
// add to a frame; target at most 1 ms). Run under a display (xvfb-run -a).

#include "app/PlaybackSlider.h"
#include "render/SurfaceFormat.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_SliderFrame(benchmark::State& state)
{
    const int rows = 1'000'000;
    CPlaybackSlider slider;
    slider.setFixedSize(150, 23);
    slider.setRange(0, rows - 1);
    slider.SetSelection(0, rows);
    std::vector<int> marks;
    for (int i = 0; i < state.range(0); ++i) {
        marks.push_back(static_cast<int>(static_cast<long long>(i) * rows / std::max<long long>(state.range(0), 1)));
    }
    slider.SetMarks(marks);
    QImage frame(slider.size(), QImage::Format_ARGB32_Premultiplied);
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % rows;
        slider.setValue(row);
        slider.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_SliderFrame)->Arg(0)->Arg(10'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    SetDefaultSurfaceFormat();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
