#include "SimulationTestSupport.h"
#include "TemporaryFolderSetting.h"
#include "simulation/SimulationDLL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path FreshFolder(const std::string& name)
{
    const fs::path folder = fs::path(KINOVO_FIXTURE_LIBS) / ("test-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

double DerivativeOf(SSimulationDLL& simulation)
{
    const double x[] = {0};
    double dxdt[] = {0};
    simulation.Ode(0, x, nullptr, nullptr, 0, dxdt);
    return dxdt[0];
}

const std::string kModel = std::string(KINOVO_FIXTURE_LIBS) + "/with_helper/dll_uses_helper.so";
const std::string kPlanted = std::string(KINOVO_FIXTURE_LIBS) + "/planted/libkinovo_fixture_helper.so";

} // namespace

// The library's run path $ORIGIN must find its own folder's helper, whatever lies in the
// temporary folder, and the private folder must go once the library is mapped.
TEST(PrivateLibraryCopy, DependenciesComeFromTheLibrarysOwnFolderNeverFromTheTemporaryOne)
{
    const struct {
        const char* name;
        bool planted;      // a helper of the same name lies in the temporary folder
        bool missing;      // $TMPDIR names no folder: no copy can be made
    } cases[] = {
        {"empty temporary folder", false, false},
        {"planted helper", true, false},
        {"no temporary folder", true, true},
    };
    for (const auto& c : cases) {
        const fs::path temporary = FreshFolder("tmpdir");
        if (c.planted) {
            fs::copy_file(kPlanted, temporary / "libkinovo_fixture_helper.so");
        }
        {
            kinovo::test::TemporaryFolderSetting setting(c.missing ? temporary / "missing" : temporary);
            SSimulationDLL simulation;
            kinovo::test::LogCapture log;
            ASSERT_TRUE(simulation.Load(kModel)) << c.name << ": " << log.Text();
            EXPECT_EQ(DerivativeOf(simulation), 1.0) << c.name;
        }
        std::size_t left = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(temporary)) {
            left += entry.path().filename() != "libkinovo_fixture_helper.so";
        }
        EXPECT_EQ(left, 0u) << c.name << ": the private folder stays behind";
        fs::remove_all(temporary);
    }
}
