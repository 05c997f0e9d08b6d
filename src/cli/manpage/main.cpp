// Prints the OPTIONS section of kinovo-run's manual page, in roff, from the option table
// that `kinovo-run --help` prints; the build puts it into the page.

#include "cli/RunnerOptionTable.h"

#include <cstdio>

int main()
{
    const std::string roff = kinovo::cli::FormatOptionsForManual(kinovo::cli::RunnerOptionGroups());
    return std::fputs(roff.c_str(), stdout) < 0 ? 1 : 0;
}
