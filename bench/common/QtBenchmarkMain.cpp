// Entry point of the benchmarks that need Qt's GUI: one QApplication with the program's
// surface format, then the benchmarks.

#include "render/SurfaceFormat.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    SetDefaultSurfaceFormat();  // as the program does
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
