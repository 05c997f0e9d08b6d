#pragma once
// The command line of kinovo-run.

#include "SweepPlan.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kinovo::cli {

struct RunnerOptions {
    std::string simulation;  // an equation file or a model library
    std::string project;     // --project
    // --trust-library: load the model library or FMU a project names even when the
    // window's trust record does not allow it.
    bool trustLibrary = false;
    std::optional<std::string> solver;
    std::optional<double> absTol;
    std::optional<double> relTol;
    std::optional<double> minStep;
    std::optional<double> totalTime;
    std::optional<double> timeStep;
    std::vector<std::pair<std::string, double>> assignments;  // --set, in order
    bool continueRun = false;
    bool noRun = false;
    std::string geometry;
    std::optional<long long> row;
    bool tree = false;
    bool describe = false;  // --describe: print what the simulation offers, run nothing
    std::string qvd;
    std::string mat;
    std::string csv;
    std::string h5;          // --h5: the run, or every run of a sweep, as one HDF5 file
    std::string h5Parts;     // a sweep's folder of per-run HDF5 files (--h5-parts; not for users)
    std::string mergeOutput;                // --merge OUT: merge the result files given as
    std::vector<std::string> mergeInputs;   // the positional arguments into OUT
    bool mergeSummaries = false;            // OUT is a summary CSV, not HDF5
    bool outputs = false;
    bool diagnostics = false;  // --diagnostics: with --csv, the solver's diagnostics per row
    std::string events;  // --events FILE.csv: the event table of the current DataSet
    // --compare A.qvd,B.qvd: the difference A − B per state; runs nothing.
    std::vector<std::string> compareFiles;
    // --compare-datasets I,J: the same for two DataSets of the project (0-based).
    std::optional<std::pair<long long, long long>> compareDataSets;
    bool checkAccuracy = false;  // --check-accuracy: the run again, tolerances / 100
    std::string saveProject;
    std::string plot;                    // --plot FILE.png|FILE.svg
    std::vector<std::string> plotNames;  // the variables --plot draws
    int width = 800;                     // --size WxH
    int height = 600;
    bool sizeGiven = false;              // --size was given
    std::string image;                   // --image FILE.bmp|FILE.png (default size 640x480)
    std::optional<std::array<double, 3>> camera;  // --camera DISTANCE,AZIMUTH,ELEVATION
    // --camera fit[,AZIMUTH,ELEVATION]: View All over the run; `camera` then holds the
    // angles (the reset camera's without them) and its distance is not used.
    bool cameraFit = false;
    std::optional<double> fieldOfView;                // --fov DEGREES
    std::optional<std::pair<double, double>> clip;    // --clip NEAR,FAR
    std::string follow;                               // --follow BODY
    std::optional<long long> ghost;                   // --ghost N: the reference DataSet drawn as ghosts
    std::string video;                   // --video FILE.mp4|.mkv|.webm (default size 640x480)
    int framesPerSecond = 30;            // --fps
    bool fpsGiven = false;
    bool stats = false;
    bool printEquations = false;         // --print-equations: write the equation file out, run nothing
    bool interpret = false;              // --interpret: no native code for equation files
    std::string printGenerated;          // --print-generated FILE.dyn
    bool quiet = false;
    bool help = false;
    bool version = false;

    // Sweeps: the grid of runs, how many run at once, and which part of it runs here.
    std::vector<SweepAxis> sweeps;  // --sweep, in order
    std::string sweepFile;          // --sweep-file
    std::optional<long> jobs;       // --jobs (default: the number of cores)
    std::optional<Shard> shard;     // --shard K/M
    std::string summary;            // --summary FILE.csv
    // A worker process of a library sweep runs every N-th run of its shard from I and
    // reports each on standard output (--sweep-worker I/N; not for users).
    std::optional<Shard> sweepWorker;

    bool IsSweep() const { return !sweeps.empty() || !sweepFile.empty(); }
};

// The file name that stands for standard output (--csv, --qvd).
inline constexpr const char* standardOutputName = "-";

// Parses argv[1 ...]; on bad usage returns nothing and sets `error`.
std::optional<RunnerOptions> ParseRunnerOptions(int argc, const char* const* argv, std::string& error);

std::string UsageText();
// What a usage error prints after saying what was wrong.
inline constexpr const char* usageHint = "Try 'kinovo-run --help'.";

} // namespace kinovo::cli
