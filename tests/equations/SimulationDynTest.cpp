/*
 * Loads equation files into an SSimulationDyn and checks what comes out: names, start values, log
 * text and the results of its callbacks. Ode, Insig and Anim are called directly with raw arrays,
 * while ComputeOutputs works on the simulation's own state and params and fills insig and anim.
 * Time sits at index 0 of the state vector but is a separate argument of the callbacks, so their
 * state arrays begin one element later. A failed Load and an Unload must both leave the object
 * empty, which ExpectUnloaded checks for several tests.
 */
#include "equations/SimulationDyn.h"

#include "common/LogCapture.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using kinovo::test::LogCapture;

namespace {

using Names = std::vector<std::string>;
using Values = std::vector<double>;

const std::string kFixtures = std::string(KINOVO_FIXTURES) + "/equations/";

// The right-hand side of the restricted three-body problem, as arenstorf.dyn writes it.
void ThreeBody(const double* y, double mu, double* dy)
{
    const double muPrime = 1 - mu;
    // Squared distance to the power 1.5 is the distance cubed. The bodies lie at (-mu, 0) and (1 -
    // mu, 0), so even the all-zero state below divides by a nonzero number.
    const double d1 = std::pow((y[0] + mu) * (y[0] + mu) + y[1] * y[1], 1.5);
    const double d2 = std::pow((y[0] - muPrime) * (y[0] - muPrime) + y[1] * y[1], 1.5);
    dy[0] = y[2];
    dy[1] = y[3];
    dy[2] = y[0] + 2 * y[3] - muPrime * (y[0] + mu) / d1 - mu * (y[0] - muPrime) / d2;
    dy[3] = y[1] - 2 * y[2] - muPrime * y[1] / d1 - mu * y[1] / d2;
}

TEST(SimulationDyn, LoadsThePendulumWithNamesValuesAndOneDataSet)
{
    SSimulationDyn sim;
    LogCapture log;
    ASSERT_TRUE(sim.Load(kFixtures + "pendulum.dyn")) << log.Text();
    // A load that succeeds must also be silent; a stray warning fails the test.
    EXPECT_EQ(log.Text(), "");

    EXPECT_EQ(sim.stateNames, (Names{"t", "phi", "omega"}));
    EXPECT_EQ(sim.paramNames, (Names{"l", "g"}));
    EXPECT_EQ(sim.insigNames, (Names{"torque"}));
    EXPECT_EQ(sim.animNames, (Names{"x", "y"}));
    EXPECT_EQ(sim.state, (Values{0, 0.3, 0}));
    EXPECT_EQ(sim.params, (Values{1.5, 9.81}));
    ASSERT_EQ(sim.dataSets.size(), 1u);
    // Time is not counted: state holds three values here, StateCount gives two.
    EXPECT_EQ(sim.StateCount(), 2);

    // l * omega' = -g sin(phi) + torque
    double dx[2];
    const double u[] = {0.5};
    // The + 1 skips time, so Ode sees {phi, omega}. The torque comes from u, not from the
    // simulation's own insig, which is 0 at this state.
    sim.Ode(0, sim.state.data() + 1, sim.params.data(), u, 0, dx);
    EXPECT_DOUBLE_EQ(dx[0], 0);
    // About (-2.899 + 0.5) / 1.5 = -1.599; without the torque from u it would be about -1.933.
    EXPECT_DOUBLE_EQ(dx[1], (-9.81 * std::sin(0.3) + 0.5) / 1.5);

    ASSERT_TRUE(sim.ComputeOutputs());
    EXPECT_EQ(sim.insig, (Values{0}));
    EXPECT_DOUBLE_EQ(sim.anim[0], 1.5 * std::sin(0.3));
    EXPECT_DOUBLE_EQ(sim.anim[1], -1.5 * std::cos(0.3));
}

TEST(SimulationDyn, TheThreeBodyFileMatchesTheSameRightHandSideInCpp)
{
    SSimulationDyn sim;
    ASSERT_TRUE(sim.Load(kFixtures + "arenstorf.dyn"));
    EXPECT_EQ(sim.stateNames, (Names{"t", "y1", "y2", "v1", "v2"}));
    EXPECT_EQ(sim.animNames, (Names{"earthDistance", "moonDistance"}));
    const double mu = 0.012277471;
    ASSERT_EQ(sim.params, (Values{mu}));
    EXPECT_EQ(sim.state, (Values{0, 0.994, 0, 0, -2.00158510637908252240537862224}));

    const Values states[] = {
        {0.994, 0, 0, -2.00158510637908252240537862224},
        {-0.5, 0.7, 1.2, -0.3},
        {1.1, -0.2, 0.05, 0.4},
        {0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& y : states) {
        double expected[4];
        double actual[4];
        ThreeBody(y.data(), mu, expected);
        sim.Ode(0, y.data(), sim.params.data(), nullptr, 0, actual);
        // The tolerance is absolute near zero and relative for large values. The first state lies
        // only about 0.0063 from the second body, so its dy[2] is near -315 and may differ by
        // about 3e-10.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-12 * (1 + std::abs(expected[i]))) << "state " << i;
    }

    // Writing to state is enough: ComputeOutputs reads it at the call, with no new Load. The
    // leading 0 is time.
    sim.state = {0, 0.5, 0.5, 0, 0};
    sim.ComputeOutputs();
    EXPECT_DOUBLE_EQ(sim.anim[0], std::hypot(0.5 + mu, 0.5));
    EXPECT_DOUBLE_EQ(sim.anim[1], std::hypot(0.5 - (1 - mu), 0.5));
}

TEST(SimulationDyn, TheTimeVariableComesFirstUnderItsOwnName)
{
    // Time is declared after the states yet must still come first, and k has no value, so it must
    // start at 0.
    TempFile file("tau.dyn", "states a = 1, b = 2; time tau; parameters k;");
    SSimulationDyn sim;
    ASSERT_TRUE(sim.Load(file.Path()));
    EXPECT_EQ(sim.stateNames, (Names{"tau", "a", "b"}));
    EXPECT_EQ(sim.state, (Values{0, 1, 2}));
    EXPECT_EQ(sim.params, (Values{0}));
}

TEST(SimulationDyn, ARightHandSideOfTenThousandTermsIsReadAndEvaluated)
{
    // As symbolic tools write equations of motion: one long flat sum of products.
    const double k = 2, x = 1.25, v = 0.5;
    std::string rhs = "k*x/5000";
    double expected = k * x / 5000;
    // One term stands before the loop and 9999 follow: 5000 of +0.0005 and 5000 of -0.0002, about
    // 1.5 in all. The expected value is summed in the order of the text, so that rounding agrees
    // to within EXPECT_DOUBLE_EQ.
    for (int i = 1; i < 10000; ++i) {
        if (i % 2) {
            rhs += "\n    - v*k/5000";
            expected -= v * k / 5000;
        } else {
            rhs += "\n    + k*x/5000";
            expected += k * x / 5000;
        }
    }
    TempFile file("long.dyn", "time t;\nparameters k = 2;\nstates x = 1.25, v = 0.5;\n"
                              "ode {\n  rhs[x] = v;\n  rhs[v] = " + rhs + ";\n}\n");
    SSimulationDyn sim;
    LogCapture log;
    ASSERT_TRUE(sim.Load(file.Path())) << log.Text();
    EXPECT_EQ(log.Text(), "");
    double dx[2];
    sim.Ode(0, sim.state.data() + 1, sim.params.data(), nullptr, 0, dx);
    EXPECT_EQ(dx[0], v);
    EXPECT_DOUBLE_EQ(dx[1], expected);
}

TEST(SimulationDyn, AnEmptyFileIsASimulationWithTimeAlone)
{
    TempFile file("empty.dyn", "");
    SSimulationDyn sim;
    ASSERT_TRUE(sim.Load(file.Path()));
    // With no time declaration the variable is called t.
    EXPECT_EQ(sim.stateNames, (Names{"t"}));
    EXPECT_EQ(sim.state.size(), 1u);
    EXPECT_TRUE(sim.paramNames.empty());
    EXPECT_TRUE(sim.stateMin.empty());
    EXPECT_EQ(sim.dataSets.size(), 1u);
}

// Names and data sets must be gone as well as the parser, so that a caller cannot take leftovers
// for a loaded model.
void ExpectUnloaded(const SSimulationDyn& sim)
{
    EXPECT_EQ(sim.Parser(), nullptr);
    EXPECT_TRUE(sim.stateNames.empty());
    EXPECT_TRUE(sim.paramNames.empty());
    EXPECT_TRUE(sim.insigNames.empty());
    EXPECT_TRUE(sim.animNames.empty());
    EXPECT_TRUE(sim.dataSets.empty());
}

TEST(SimulationDyn, AFileThatDoesNotParseFailsTheLoadAfterItsErrorLine)
{
    TempFile file("bad.dyn", "states x;\node { rhs[x] = y; }\n");
    SSimulationDyn sim;
    LogCapture log;
    EXPECT_FALSE(sim.Load(file.Path()));
    // The undeclared y stands after the line break, hence the (2). The parser's message must come
    // first, then the two general lines.
    EXPECT_EQ(log.Text(), file.Path() + "(2) : error 206: Undeclared variable \"y\"\n"
                                        "Unable to load simulation library (dyn)\n"
                                        "The equation file \"" + file.Path() + "\" was not loaded\n");
    ExpectUnloaded(sim);
}

TEST(SimulationDyn, AFileThatCannotBeOpenedIsReportedWithTheReason)
{
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string missing = folder + "/kinovo-no-such-file.dyn";
    struct Case {
        std::string path;
        std::string reason;
    };
    // A pipe and a device would block or never end: they are refused before opening.
    const std::string pipe = folder + "/kinovo-equations-pipe-" + std::to_string(::getpid()) + ".dyn";
    ::unlink(pipe.c_str());
    // mkfifo fails if the name already exists, so a leftover is unlinked first; the process id
    // keeps parallel runs apart.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Case cases[] = {
        {missing, "No such file or directory"},
        {folder, "Is a directory"},
        {pipe, "a pipe, not a regular file"},
        {"/dev/zero", "a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SSimulationDyn sim;
        LogCapture log;
        EXPECT_FALSE(sim.Load(c.path));
        EXPECT_EQ(log.Text(), "Cannot open equation file \"" + c.path + "\": " + c.reason +
                                  "\nUnable to load simulation library (dyn)\nThe equation file \"" + c.path +
                                  "\" was not loaded\n");
        ExpectUnloaded(sim);
    }
    ::unlink(pipe.c_str());
}

TEST(SimulationDyn, AfterUnloadTheCallbacksWriteNothing)
{
    SSimulationDyn sim;
    ASSERT_TRUE(sim.Load(kFixtures + "pendulum.dyn"));
    sim.Unload();
    ExpectUnloaded(sim);
    const double x[] = {1, 1};
    const double p[] = {1, 1};
    // 42 is a marker that no callback may overwrite. The inputs are valid arrays, with x also
    // standing in for the signals, so only the unloaded state can keep the values unchanged.
    double out[] = {42, 42};
    sim.Ode(0, x, p, x, 0, out);
    sim.Insig(0, x, p, 0, out);
    sim.Anim(0, x, p, x, 0, out);
    EXPECT_EQ(out[0], 42);
    EXPECT_EQ(out[1], 42);
}

TEST(SimulationDyn, EventsAndModesKeepTheBaseBehaviour)
{
    SSimulationDyn sim;
    ASSERT_TRUE(sim.Load(kFixtures + "pendulum.dyn"));
    EXPECT_EQ(sim.EventCount(), 0);
    EXPECT_EQ(sim.NextMode(1, 0), 0);
    Names names;
    // ReadNames gives nothing although the model has states; Load has already filled stateNames.
    EXPECT_FALSE(sim.ReadNames("states", names));
    EXPECT_TRUE(names.empty());
}

} // namespace
