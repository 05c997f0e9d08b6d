/*
 * Loads small shared-object models into SSimulationDLL and checks names, start values, function
 * calls and the event table. LoadLibrary hands back the object, the result of Load and the text
 * logged meanwhile, so a test can judge all three. After a successful load the tests call the
 * model's functions directly and compare with numbers worked out by hand. After a refused load
 * they compare the message and pass the object to ExpectUnloaded, which demands the same empty
 * state that Unload leaves.
 */
#include "SimulationTestSupport.h"
#include "simulation/SimulationDLL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

using kinovo::test::LogCapture;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

// Takes the bare name: "dll_hybrid" becomes the fixture folder plus "/dll_hybrid.so".
std::string Fixture(const std::string& name)
{
    return std::string(KINOVO_FIXTURE_LIBS) + "/" + name + ".so";
}

// The simulation sits behind a pointer, so moving the struct leaves the object at its address. The
// log is a copy of the text, so it outlives the capture.
struct Loaded {
    std::unique_ptr<SSimulationDLL> simulation;
    bool ok;
    std::string log;
};

Loaded LoadLibrary(const std::string& path)
{
    auto simulation = std::make_unique<SSimulationDLL>();
    // The capture starts after construction and just before Load, and lives until the return value
    // is built, so Text() can still be read there.
    LogCapture log;
    const bool ok = simulation->Load(path);
    return {std::move(simulation), ok, log.Text()};
}

// Uses EXPECT throughout, so one call reports each member that was left filled, not just the
// first.
void ExpectUnloaded(const SSimulationDLL& simulation)
{
    EXPECT_EQ(simulation.library, nullptr);
    EXPECT_THAT(simulation.stateNames, IsEmpty());
    EXPECT_THAT(simulation.paramNames, IsEmpty());
    EXPECT_THAT(simulation.animNames, IsEmpty());
    EXPECT_THAT(simulation.insigNames, IsEmpty());
    EXPECT_THAT(simulation.dataSets, IsEmpty());
    EXPECT_EQ(simulation.odeFunction, nullptr);
}

} // namespace

TEST(SimulationDLL, HybridLibraryBindsEverythingAndPassesTheDiscreteState)
{
    Loaded loaded = LoadLibrary(Fixture("dll_hybrid"));
    // ASSERT, because the calls below go through the library's functions and make no sense without
    // them.
    ASSERT_TRUE(loaded.ok) << loaded.log;
    EXPECT_EQ(loaded.log, "");
    SSimulationDLL& simulation = *loaded.simulation;
    EXPECT_TRUE(simulation.eventsUsable);
    // Load puts the time "t" ahead of the library's own states, so x and v have the indices 1 and
    // 2 and the data set has three columns.
    EXPECT_THAT(simulation.stateNames, ElementsAre("t", "x", "v"));
    EXPECT_THAT(simulation.paramNames, ElementsAre("k"));
    EXPECT_THAT(simulation.insigNames, ElementsAre("u1"));
    EXPECT_THAT(simulation.animNames, ElementsAre("a1"));
    EXPECT_THAT(simulation.state, ElementsAre(0, 0, 0)); // library states start at 0
    EXPECT_THAT(simulation.params, ElementsAre(0));
    ASSERT_EQ(simulation.dataSets.size(), 1u);
    EXPECT_EQ(simulation.CurrentDataSet()->columnCount, 3);

    // The model functions get the states without the time: x = 2, v = 3. The calls below vary the
    // discrete state, so that its share in each result shows that it arrived.
    const double x[] = {2, 3};
    const double p[] = {5};
    double u[1] = {};
    simulation.Insig(0.5, x, p, 2, u);
    // Time 0.5, x = 2, k = 5 and discrete state 2 give 2007.5, which is then the input signal for
    // the next calls.
    EXPECT_EQ(u[0], 0.5 + 2 + 5 + 2000);
    double dxdt[2] = {};
    simulation.Ode(0, x, p, u, 1, dxdt);
    // The first derivative is v = 3; the second is -5 * 2 + 2007.5 + 1000 = 2997.5 in discrete
    // state 1.
    EXPECT_THAT(dxdt, ElementsAre(3, -10 + u[0] + 1000));
    double a[1] = {};
    simulation.Anim(0, x, p, u, 3, a);
    EXPECT_EQ(a[0], 2 + u[0] + 3000);

    double value[2] = {}, direction[2] = {};
    simulation.Event(0, x, p, u, 4, value, direction);
    EXPECT_THAT(value, ElementsAre(2, 7));
    EXPECT_THAT(direction, ElementsAre(-1, 1));
    double newX[2] = {};
    simulation.Trans(0, x, p, u, 2, 1, newX);
    // Discrete state 2 and event 1 stand side by side as integers. The results 2 + 10 and 3 + 200
    // fit 10 times the event and 100 times the state, so a swap of the two would show.
    EXPECT_THAT(newX, ElementsAre(12, 203));

    simulation.state = {1, 2, 3};
    simulation.params = {5};
    simulation.discState = 1;
    // ComputeOutputs takes its arguments from the members: time state[0] = 1, x = 2, k = 5 and
    // discrete state 1 make 1008.
    EXPECT_TRUE(simulation.ComputeOutputs());
    EXPECT_EQ(simulation.insig[0], 1 + 2 + 5 + 1000);
}

TEST(SimulationDLL, StateMatrixGivesEventCountAndNextMode)
{
    // StateMatrix {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 0, 0, 0}.
    Loaded loaded = LoadLibrary(Fixture("dll_hybrid"));
    ASSERT_TRUE(loaded.ok) << loaded.log;
    SSimulationDLL& simulation = *loaded.simulation;
    EXPECT_EQ(simulation.EventCount(), 2);
    struct Case {
        int event, mode, next;
    };
    // Only the first two pairs have a record. The others know the event but in another mode, or
    // use an event or mode without a record, and get the 0 of the last record.
    const Case cases[] = {{1, 1, 2}, {2, 2, 1}, {2, 1, 0}, {1, 2, 0}, {3, 1, 0}, {1, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(simulation.NextMode(c.event, c.mode), c.next) << c.event << " in " << c.mode;
}

TEST(SimulationDLL, UnmatchedEventsGetTheTerminatorsToState)
{
    // StateMatrix {0, 3, 1, 0}, {1, 1, 0, 0}, {0, 0, 9, 0}.
    Loaded loaded = LoadLibrary(Fixture("dll_terminator"));
    ASSERT_TRUE(loaded.ok) << loaded.log;
    SSimulationDLL& simulation = *loaded.simulation;
    EXPECT_EQ(simulation.EventCount(), 3); // the largest event number, not the record count
    // A record reads mode, event, next mode: {0, 3, 1, 0} takes event 3 in mode 0 to mode 1. Mode
    // 0 is a valid start, so a leading 0 must not end the table.
    EXPECT_EQ(simulation.NextMode(3, 0), 1);
    EXPECT_EQ(simulation.NextMode(1, 1), 0); // listed: no transition
    EXPECT_EQ(simulation.NextMode(2, 0), 9); // not listed: the terminator's to-state
    // Event 3 has a record, but for mode 0 only. Both numbers have to match, otherwise the 9
    // applies.
    EXPECT_EQ(simulation.NextMode(3, 1), 9);
}

// The three event parts go together: all of them or none. A library with none still loads, as the
// next test shows.
TEST(SimulationDLL, LibrariesWithEventsInPartAreRefusedNamingWhatIsMissing)
{
    const struct {
        const char* fixture;
        const char* missing;
    } cases[] = {
        {"dll_no_trans", "function 'trans()'"},
        // Written with the discrete-state argument lists: called with the short ones it
        // would crash, so it is refused before any call.
        {"dll_no_state_matrix", "StateMatrix"},
        {"dll_only_state_matrix", "function 'event()', function 'trans()'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        Loaded loaded = LoadLibrary(Fixture(c.fixture));
        EXPECT_FALSE(loaded.ok);
        // The whole log is compared, so the refusal has to be one line that lists the missing
        // parts together.
        EXPECT_EQ(loaded.log, std::string("Simulation library has events only in part, missing ") + c.missing +
                                  " (a model with events exports StateMatrix, event() and trans())\n");
        ExpectUnloaded(*loaded.simulation);
    }
}

TEST(SimulationDLL, UnderscoreNamesBindAndThePlainNameWins)
{
    Loaded loaded = LoadLibrary(Fixture("dll_underscore"));
    ASSERT_TRUE(loaded.ok) << loaded.log;
    EXPECT_EQ(loaded.log,
              "StateMatrix is missing (not fatal)\n"
              "Simulation library missing function 'event()' (not fatal)\n"
              "Simulation library missing function 'trans()' (not fatal)\n"
              "Not using events\n");
    SSimulationDLL& simulation = *loaded.simulation;
    EXPECT_THAT(simulation.stateNames, ElementsAre("t", "s1", "s2", "s3"));
    EXPECT_THAT(simulation.animNames, ElementsAre("a1", "a2"));
    EXPECT_THAT(simulation.paramNames, ElementsAre("p1"));
    EXPECT_THAT(simulation.insigNames, IsEmpty());
    double dxdt[3] = {};
    // Null arrays are possible only because this model's ode reads none of them; its derivatives
    // are constants.
    simulation.Ode(0, nullptr, nullptr, nullptr, 0, dxdt);
    EXPECT_THAT(dxdt, ElementsAre(1, 1, 1));
    EXPECT_TRUE(simulation.ComputeOutputs());
    EXPECT_THAT(simulation.anim, ElementsAre(7, 8));

    std::vector<std::string> names;
    // ReadNames looks up the exact symbol it is given. The failed second call must leave the names
    // of the first in place, so they are checked after both.
    EXPECT_TRUE(simulation.ReadNames("_AnimNames", names));
    EXPECT_FALSE(simulation.ReadNames("AnimNames_missing", names));
    EXPECT_THAT(names, ElementsAre("a1", "a2"));
}

// Empty name tables are valid, unlike absent ones, which fail the load in the next test. The time
// does not come from the library, so one state and one column remain.
TEST(SimulationDLL, EmptyNameTablesLeaveOnlyTheTime)
{
    Loaded loaded = LoadLibrary(Fixture("dll_empty_names"));
    ASSERT_TRUE(loaded.ok) << loaded.log;
    SSimulationDLL& simulation = *loaded.simulation;
    EXPECT_THAT(simulation.stateNames, ElementsAre("t"));
    EXPECT_THAT(simulation.paramNames, IsEmpty());
    EXPECT_THAT(simulation.insigNames, IsEmpty());
    EXPECT_THAT(simulation.animNames, IsEmpty());
    EXPECT_THAT(simulation.state, ElementsAre(0));
    EXPECT_EQ(simulation.CurrentDataSet()->columnCount, 1);
}

TEST(SimulationDLL, MissingPartsFailTheLoadWithTheirMessage)
{
    struct Case {
        const char* fixture;
        const char* log;
    };
    const Case cases[] = {
        {"dll_missing_anim", "Simulation library missing function 'anim()'\n"},
        {"dll_missing_ode", "Simulation library missing function 'ode()'\n"},
        {"dll_missing_insig", "Simulation library missing function 'insig()'\n"},
        {"dll_missing_names", "Simulation library missing the name table 'InsigNames'\n"},
        {"dll_missing_functions", "Simulation library missing function 'anim()'\n"},
    };
    for (const Case& c : cases) {
        Loaded loaded = LoadLibrary(Fixture(c.fixture));
        EXPECT_FALSE(loaded.ok) << c.fixture;
        // Equality with the full log makes sure that the load ends with a single message and does
        // not go on to report about events.
        EXPECT_EQ(loaded.log, c.log) << c.fixture;
        ExpectUnloaded(*loaded.simulation);
    }
}

TEST(SimulationDLL, UnloadableFilesAreReportedWithTheLoadersReason)
{
    const std::string notALibrary = std::string(KINOVO_FIXTURES) + "/simulation/not_a_library.so";
    const std::string missing = std::string(KINOVO_FIXTURE_LIBS) + "/no_such_model.so";
    // The reasons are the wording of the system's dynamic loader, so they depend on the C library
    // in use.
    const std::pair<std::string, std::string> cases[] = {
        {notALibrary, "invalid ELF header"},
        {missing, "No such file or directory"},
        // A bare name is a file in the working folder, never a system library.
        {"libm.so.6", "No such file or directory"},
    };
    for (const auto& [path, reason] : cases) {
        // Given the bare "libm.so.6" as it stands, dlopen would search the system folders and
        // succeed; the failure shows that Load does not pass it on like that.
        Loaded loaded = LoadLibrary(path);
        EXPECT_FALSE(loaded.ok) << path;
        EXPECT_THAT(loaded.log, StartsWith("Unable to load simulation library '" + path + "'\n")) << path;
        EXPECT_THAT(loaded.log, HasSubstr(reason)) << path;
        // Exactly two lines: the message and the reason.
        EXPECT_EQ(std::count(loaded.log.begin(), loaded.log.end(), '\n'), 2) << loaded.log;
        ExpectUnloaded(*loaded.simulation);
    }
}

TEST(SimulationDLL, UnloadReleasesTheLibrary)
{
    Loaded loaded = LoadLibrary(Fixture("dll_hybrid"));
    ASSERT_TRUE(loaded.ok);
    loaded.simulation->Unload();
    ExpectUnloaded(*loaded.simulation);
    // The event data goes with the library: after Unload the event count is 0 and no longer comes
    // from the library's matrix.
    EXPECT_FALSE(loaded.simulation->eventsUsable);
    EXPECT_EQ(loaded.simulation->EventCount(), 0);
}

TEST(SimulationDLL, BouncingBallExampleBouncesWithRestitution)
{
    Loaded loaded = LoadLibrary(std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so");
    ASSERT_TRUE(loaded.ok) << loaded.log;
    EXPECT_EQ(loaded.log, "");
    SSimulationDLL& ball = *loaded.simulation;
    EXPECT_THAT(ball.stateNames, ElementsAre("t", "h", "v"));
    EXPECT_THAT(ball.paramNames, ElementsAre("g", "e", "r"));
    EXPECT_THAT(ball.insigNames, ElementsAre("energy"));
    EXPECT_THAT(ball.animNames, ElementsAre("z", "radius"));
    EXPECT_EQ(ball.EventCount(), 1);
    // Mode 0 lasts until the first bounce. Mode 1 leads back to itself, so one record serves all
    // further bounces.
    EXPECT_EQ(ball.NextMode(1, 0), 1); // first bounce
    EXPECT_EQ(ball.NextMode(1, 1), 1); // and every later one: the run goes on

    const double p[] = {9.81, 0.8, 0.1};
    const double falling[] = {0.5, -2};
    double u[1], dxdt[2], a[2], value[1], direction[1], after[2];
    ball.Insig(0, falling, p, 0, u);
    // Energy per unit mass, v^2 / 2 + g h = 2 + 4.905 = 6.905.
    EXPECT_DOUBLE_EQ(u[0], 0.5 * 4 + 9.81 * 0.5);
    ball.Ode(0, falling, p, u, 0, dxdt);
    EXPECT_THAT(dxdt, ElementsAre(-2, -9.81));
    ball.Anim(0, falling, p, u, 0, a);
    // The drawn height is that of the centre, h + r = 0.5 + 0.1.
    EXPECT_THAT(a, ElementsAre(0.6, 0.1));
    ball.Event(0, falling, p, u, 0, value, direction);
    EXPECT_EQ(value[0], 0.5);
    // The event value is the height, and -1 restricts the event to a falling zero crossing, so the
    // rebound from the floor does not trigger it.
    EXPECT_EQ(direction[0], -1);

    // An event is located with a small error, so the height may be just below 0. The transition
    // sets it to exactly 0 and turns the speed -3 into 0.8 * 3 = 2.4.
    const double atFloor[] = {-1e-12, -3};
    ball.Trans(1, atFloor, p, u, 0, 1, after);
    EXPECT_EQ(after[0], 0);
    EXPECT_DOUBLE_EQ(after[1], 2.4);
}

TEST(SimulationDLL, DefaultTablesGiveTheFirstValuesWhenTheyFitTheNames)
{
    // A NaN ends each table of defaults, and the count before it must equal the number of names,
    // without the time. Tables that do not fit are ignored with a message, but the load succeeds
    // and the values stay 0.
    const struct {
        const char* fixture;
        std::vector<double> state;  // time first
        std::vector<double> params;
        std::string log;
    } cases[] = {
        {"dll_defaults", {0, 0.5}, {2.0}, "Not using events\n"},
        {"dll_bad_defaults",
         {0, 0},
         {0},
         "Not using events\n"
         "Simulation library's StateDefaults is ignored: it ends after 0 values, not after the 1 of its names\n"
         "Simulation library's ParamDefaults is ignored: no NaN ends it after the 1 values of its names\n"},
        {"dll_underscore", {0, 0, 0, 0}, {0}, "Not using events\n"},  // no tables: every value 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        Loaded loaded = LoadLibrary(Fixture(c.fixture));
        ASSERT_TRUE(loaded.ok) << loaded.log;
        // Only the end is compared, because "dll_underscore" logs its missing event parts before
        // this line.
        EXPECT_THAT(loaded.log, testing::EndsWith(c.log));
        EXPECT_EQ(loaded.simulation->state, c.state);
        EXPECT_EQ(loaded.simulation->params, c.params);
    }
}
