#pragma once
// --plot: the chosen variables of the current DataSet over the whole run, drawn into a
// PNG or SVG file by the plot module, which is opened only here so that kinovo-run
// starts without Qt.

#include <string>
#include <vector>

class CQuorvaDoc;

namespace kinovo::cli {

// False with the reason in `error` when a name is no state, input signal or animation
// variable, the module cannot be opened, or the file cannot be written.
bool WritePlot(CQuorvaDoc& document, const std::string& path, const std::vector<std::string>& names, int width,
               int height, std::string& error);

} // namespace kinovo::cli
