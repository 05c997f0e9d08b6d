// The project reader fed arbitrary bytes. A small equation-file simulation and a geometry
// wait on disk beside the project, as "./model.dyn" and "./model.geo", so that inputs that
// get past the header load them and go on into the state, parameter and DataSet fields.
// Whatever was read is written again, and the reader must take what the writer made.

#include "document/HeadlessHost.h"
#include "document/QuorvaDoc.h"
#include "document/WinBuf.h"
#include "simulation/Archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr const char* modelText =
    "time t;\n"
    "parameters k = 1, m = 2;\n"
    "states x = 1, v;\n"
    "insignals { f = -k*x; }\n"
    "anims { h = 2*x; }\n"
    "ode { rhs[x] = v; rhs[v] = f/m; }\n";

constexpr const char* geometryText =
    "module m { body b { point { x, 0, 0 } sphere { radius h } } }\n";

class SilentSink : public SLogSink {
public:
    void AddLine(const std::string&) override {}
    void ClearLines() override {}
};

struct Setup {
    std::string folder;
    SilentSink sink;
    SWinBuf log{&sink};
    HeadlessHost host;
    std::unique_ptr<CQuorvaDoc> document;
};

Setup* setup = nullptr;

void WriteText(const std::string& path, const char* text)
{
    std::ofstream(path) << text;
}

// Writes the project as the document holds it and reads that back; the reader must never
// refuse a file of the writer's.
void RereadWhatWasWritten(CQuorvaDoc& document)
{
    std::ostringstream out;
    kinovo::ArchiveWriter writer(out);
    kinovo::Archive storing(writer);
    document.Serialize(storing, setup->folder);
    const std::string written = out.str();
    document.DeleteContents();
    try {
        kinovo::ArchiveReader reader(written.data(), written.size());
        kinovo::Archive loading(reader);
        document.Serialize(loading, setup->folder);
    } catch (const kinovo::ArchiveError& refusal) {
        std::cerr << "the reader refused a project of the writer's: " << refusal.what() << "\n";
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setup = new Setup;
    std::string pattern = (std::filesystem::temp_directory_path() / "kinovo-fuzz-project-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    setup->folder = pattern;
    WriteText(setup->folder + "/model.dyn", modelText);
    WriteText(setup->folder + "/model.geo", geometryText);
    setup->log.Install(std::cout);
    setup->document = std::make_unique<CQuorvaDoc>(setup->host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CQuorvaDoc& document = *setup->document;
    document.DeleteContents();
    setup->host.messages.clear();
    try {
        kinovo::ArchiveReader reader(data, size);
        kinovo::Archive archive(reader);
        document.Serialize(archive, setup->folder);
        RereadWhatWasWritten(document);
    } catch (const kinovo::ArchiveError&) {
        document.DeleteContents();
    }
    // Whatever was read must be usable: move the cursor over the rows and compute.
    if (document.HasSimulation()) {
        const int rows = document.RowCount();
        document.SetTimeIndex(rows - 1);
        document.Tick();
        (void)document.StatusText();
    }
    // Unload now, so that no worker thread outlives the last input.
    document.DeleteContents();
    return 0;
}
