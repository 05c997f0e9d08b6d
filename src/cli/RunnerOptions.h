#pragma once
// The command line of kinovo-run.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kinovo::cli {

struct RunnerOptions {
    std::string simulation;  // an equation file or a model library
    std::string project;     // --project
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
    std::string qvd;
    std::string mat;
    std::string csv;
    bool outputs = false;
    std::string saveProject;
    bool stats = false;
    bool quiet = false;
    bool help = false;
};

// Parses argv[1 ...]; on bad usage returns nothing and sets `error`.
std::optional<RunnerOptions> ParseRunnerOptions(int argc, const char* const* argv, std::string& error);

const char* UsageText();

} // namespace kinovo::cli
