// Equations of motion derived from a lagrangian section, held against the same
// mechanisms written out by hand with a mass matrix.

#include "equations/EquationFilePrinter.h"
#include "equations/SimParser.h"
#include "expression/FunctionInterpreter.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using kinovo::test::LogCapture;

namespace {

// Common start of the fixture paths. The parameter "pendulum" leads to pendulum_energies.dyn,
// which has the lagrangian section, and pendulum_mass.dyn, which has the equations written by
// hand.
const std::string kMechanisms = std::string(KINOVO_FIXTURES) + "/equations/lagrangian/";

// Reads the whole file unchanged. A file that cannot be opened gives an empty string here, not an
// error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A parsed equation file with its log.
struct Parsed {
    // Parses at once and keeps the outcome, so a test can check ok and show the log when it is
    // false. The capture lives only inside the constructor; what the parser logs later does not
    // reach the log member.
    explicit Parsed(const std::string& text, const std::string& name = "m.dyn") : stream(text), parser(stream, name)
    {
        LogCapture capture;
        ok = parser.Parse();
        log = capture.Text();
    }
    // Must stay declared before parser: members are initialised in order of declaration, and the
    // parser's constructor is given this stream.
    std::istringstream stream;
    SSimParser parser;
    bool ok = false;
    std::string log;
};

// Values for every kind of name: the time, states, parameters (positive, near the file's
// defaults so that lengths and masses stay physical) and no insignals.
struct Point {
    double t = 0.0;
    std::vector<double> x, p, u;
};

// Draws a time from 0 to 10, states from -2 to 2, and parameters between half and one and a half
// times their defaults. A default of 2 lands between 1 and 3, so the sign is kept, and a default
// of 0 stays 0.
Point RandomPoint(const SSimParser& parser, std::mt19937& random)
{
    std::uniform_real_distribution<double> state(-2.0, 2.0), scale(0.5, 1.5), time(0.0, 10.0);
    Point point;
    point.t = time(random);
    point.x.resize(parser.DeclaredStates().size());
    for (double& value : point.x)
        value = state(random);
    point.p.resize(parser.DeclaredParams().size());
    parser.InitialParams(point.p.data());
    for (double& value : point.p)
        value *= scale(random);
    // The one extra element means u.data() points at a real zero even when the file declares no
    // insignals.
    point.u.assign(parser.DeclaredInsignals().size() + 1, 0.0);
    return point;
}

// Evaluates a single equation outside the parser's Ode. Binding i says where variable i of the
// interpreter gets its value: kind picks the array and index the element in it. The values are
// written into the equation's own interpreter, so the call changes the equation.
double Evaluate(Equation& equation, const Point& point)
{
    // The order must follow the numbering of kind: 0 is the time, 1 the states, 2 the parameters
    // and 3 the insignals.
    const double* sources[] = {&point.t, point.x.data(), point.p.data(), point.u.data()};
    for (std::size_t i = 0; i < equation.bindings.size(); ++i)
        equation.interpreter->SetValueAt(static_cast<int>(i), sources[equation.bindings[i].kind][equation.bindings[i].index]);
    return equation.interpreter->Evaluate();
}

// Runs the parser's complete Ode, so for a file with a mass matrix the result is the solved
// derivative, not the bare right-hand side that Evaluate gives for one entry.
std::vector<double> Derivatives(SSimParser& parser, const Point& point)
{
    std::vector<double> dx(point.x.size());
    parser.Ode(point.t, point.x.data(), point.p.data(), point.u.data(), dx.data());
    return dx;
}

// The tolerance is relative for large values and absolute near zero: 1e-12 when 0 is expected,
// about 1e-9 when 1000 is expected.
void ExpectClose(double derived, double expected, const std::string& what)
{
    EXPECT_NEAR(derived, expected, 1e-12 * (1.0 + std::fabs(expected))) << what;
}

// ---------------------------------------------------------------------------------------
// The derivation

class Mechanism : public ::testing::TestWithParam<const char*> {};

// Compares the two files at two levels: first the separate rhs and mass entries, which shows where
// a derivation went wrong, then the derivatives after the mass matrix has been solved.
TEST_P(Mechanism, DerivedEntriesEqualTheHandDerivedOnesAtRandomPoints)
{
    Parsed derived(ReadText(kMechanisms + GetParam() + "_energies.dyn"));
    Parsed byHand(ReadText(kMechanisms + GetParam() + "_mass.dyn"));
    ASSERT_TRUE(derived.ok) << derived.log;
    ASSERT_TRUE(byHand.ok) << byHand.log;
    EXPECT_EQ(derived.log, ""); // the log shows nothing new
    ASSERT_EQ(derived.parser.DeclaredStates(), byHand.parser.DeclaredStates());

    const auto& rhs = derived.parser.RightHandSides();
    const auto& mass = derived.parser.MassEntries();
    const auto& handRhs = byHand.parser.RightHandSides();
    const auto& handMass = byHand.parser.MassEntries();
    std::vector<std::pair<int, int>> positions, handPositions;
    for (const auto& entry : mass)
        positions.push_back(entry.first);
    for (const auto& entry : handMass)
        handPositions.push_back(entry.first);
    // Equal positions mean the derivation creates mass entries exactly where the hand-written file
    // has them. The at() lookups in the loop rely on this, since at() throws for a missing key.
    ASSERT_EQ(positions, handPositions);
    ASSERT_EQ(rhs.size(), handRhs.size());

    const std::vector<std::string> names = derived.parser.DeclaredStates();
    // The fixed seed gives the same points in each run, so a failure can be repeated.
    std::mt19937 random(19);
    for (int trial = 0; trial < 50; ++trial) {
        // One point serves both files. Its parameters are laid out by the derived file, so the
        // hand-written file must declare its parameters in the same order; only the order of the
        // states is asserted above.
        const Point point = RandomPoint(derived.parser, random);
        for (const auto& [state, equation] : rhs)
            ExpectClose(Evaluate(*equation, point), Evaluate(*handRhs.at(state), point), "rhs[" + names[state] + "]");
        for (const auto& [position, equation] : mass)
            ExpectClose(Evaluate(*equation, point), Evaluate(*handMass.at(position), point),
                        "mass[" + names[position.first] + "][" + names[position.second] + "]");
        const std::vector<double> dx = Derivatives(derived.parser, point);
        const std::vector<double> handDx = Derivatives(byHand.parser, point);
        // Looser than ExpectClose, because solving the linear system can enlarge the rounding
        // differences between the entries.
        for (std::size_t k = 0; k < dx.size(); ++k)
            EXPECT_NEAR(dx[k], handDx[k], 1e-9 * (1.0 + std::fabs(handDx[k]))) << names[k];
    }
}

// The printer writes the derived equations as ordinary entries. The printed text must therefore
// parse without a lagrangian section and still describe the same model, down to the names and the
// initial values.
TEST_P(Mechanism, ThePrintedFileReadsIntoTheSameEquationsAndPrintsTheSame)
{
    Parsed original(ReadText(kMechanisms + GetParam() + "_energies.dyn"));
    ASSERT_TRUE(original.ok) << original.log;
    const std::string printed = kinovo::PrintEquationFile(original.parser);
    EXPECT_EQ(printed.find("lagrangian"), std::string::npos);
    Parsed reread(printed);
    ASSERT_TRUE(reread.ok) << reread.log << printed;
    EXPECT_EQ(kinovo::PrintEquationFile(reread.parser), printed);
    EXPECT_EQ(reread.parser.DeclaredStates(), original.parser.DeclaredStates());
    EXPECT_EQ(reread.parser.DeclaredParams(), original.parser.DeclaredParams());
    EXPECT_EQ(reread.parser.DeclaredAnims(), original.parser.DeclaredAnims());

    std::vector<double> initial(original.parser.DeclaredStates().size()), reread0(initial.size());
    original.parser.InitialStates(initial.data());
    reread.parser.InitialStates(reread0.data());
    EXPECT_EQ(reread0, initial);

    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        const Point point = RandomPoint(original.parser, random);
        // Compared exactly, so printing may neither round a constant nor change the order of
        // operations in a way that alters the last digit.
        EXPECT_EQ(Derivatives(reread.parser, point), Derivatives(original.parser, point));
    }
}

INSTANTIATE_TEST_SUITE_P(Lagrangian, Mechanism,
                         ::testing::Values("pendulum", "double_pendulum", "cart_pendulum", "rotating_pivot"));

// Checks the derivation against numerical derivatives of the same formulas, with no hand-derived
// result involved. The energies mix many functions, depend on time directly and use the parameter
// n as an exponent, so the power rule also meets an exponent that is a name and not a number.
TEST(LagrangianDerivation, AnEnergyOfManyFunctionsMatchesFiniteDifferences)
{
    const std::string kinetic = "0.5*m*(1 + 0.1*sin(q1)^2)*w1^2 + w1*w2*exp(-q2^2)/(2 + cos(q1))"
                                " + 0.5*sqrt(4 + q1^2)*w2^2 + atan(q2)*w1*t/10 + cosh(0.1*q1)*w1^n*w2^2/8";
    const std::string potential = "k*ln(2 + q1^2) + q2^n*tanh(q1) - log(3 + t)*q2";
    const std::string dissipation = "0.5*c*(w1 - w2)^2";
    // The states are declared as q1, q2, w1, w2, so the velocity of coordinate i is state i + 2.
    // The index arithmetic below depends on that order.
    Parsed file("time t;\nparameters m = 1.5, k = 2, c = 0.3, n = 2;\nstates q1 = 0.4, q2 = 0.7, w1 = 0.2, w2 = -0.1;\n"
                "lagrangian { velocity[q1] = w1; velocity[q2] = w2;\n kinetic = " + kinetic + ";\n potential = " +
                potential + ";\n dissipation = " + dissipation + ";\n force[q2] = 0.3*cos(t); }\n");
    ASSERT_TRUE(file.ok) << file.log;

    // The Lagrangian is kinetic minus potential energy. The parentheses keep the minus sign
    // applied to the whole potential.
    FunctionInterpreter lagrangian("(" + kinetic + ")-(" + potential + ")");
    FunctionInterpreter friction(dissipation);
    const std::vector<std::string> q{"q1", "q2"}, w{"w1", "w2"};
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int trial = 0; trial < 10; ++trial) {
        // The time lies between 1 and 3 and the states between -1 and 1, so the logarithms, the
        // root and the divisor 2 + cos(q1) stay well inside their domains. The parameters follow
        // their declared order m, k, c, n.
        Point point{2.0 + value(random), {value(random), value(random), value(random), value(random)}, {1.5, 2, 0.3, 2}, {0}};
        // L (or D) at the point with the variables named in `moved` moved by their steps.
        auto at = [&](FunctionInterpreter& f, std::vector<std::pair<std::string, double>> moved) {
            // Built anew in each call, so steps from an earlier call do not add up.
            std::map<std::string, double> values{{"t", point.t}, {"m", 1.5}, {"k", 2}, {"c", 0.3}, {"n", 2}};
            for (std::size_t i = 0; i < 2; ++i) {
                values[q[i]] = point.x[i];
                values[w[i]] = point.x[i + 2];
            }
            // Steps are added, so a variable named twice moves twice: {w1, h}, {w1, h} moves w1 by
            // 2h, and {w1, h}, {w1, -h} leaves it in place. The second derivative in a single
            // variable relies on this.
            for (const auto& [name, step] : moved)
                values[name] += step;
            for (const auto& [name, v] : values)
                f.SetValueOf(name, v);
            return f.Evaluate();
        };
        // A compromise between two errors. The second derivative divides by 4h² = 4e-8, which
        // enlarges rounding errors to very roughly 1e-8, while the truncation error shrinks with
        // h², also 1e-8. Both stay below the tolerance of 1e-5; a much smaller h would let
        // rounding take over.
        const double h = 1e-4;
        // Central difference for the mixed second derivative. With a equal to b it becomes (f(2h)
        // - 2f(0) + f(-2h)) / 4h², the usual formula with step 2h.
        auto second = [&](const std::string& a, const std::string& b) {
            return (at(lagrangian, {{a, h}, {b, h}}) - at(lagrangian, {{a, h}, {b, -h}}) -
                    at(lagrangian, {{a, -h}, {b, h}}) + at(lagrangian, {{a, -h}, {b, -h}})) / (4 * h * h);
        };
        auto first = [&](FunctionInterpreter& f, const std::string& a) {
            return (at(f, {{a, h}}) - at(f, {{a, -h}})) / (2 * h);
        };
        const auto& rhs = file.parser.RightHandSides();
        const auto& mass = file.parser.MassEntries();
        for (int i = 0; i < 2; ++i) {
            // The equation of motion is d/dt(dL/dw) = dL/dq - dD/dw + force. Written out, the left
            // side is L_wt + L_wq·q' + L_ww·w'. The factor of w' is the mass matrix, and the other
            // two terms move to the right with a minus sign. Only q2, at i = 1, has a force.
            double expected = first(lagrangian, q[static_cast<std::size_t>(i)]) - second(w[static_cast<std::size_t>(i)], "t") -
                              first(friction, w[static_cast<std::size_t>(i)]) + (i == 1 ? 0.3 * std::cos(point.t) : 0.0);
            for (int j = 0; j < 2; ++j) {
                // Subtracts the L_wq·q' term; q' of coordinate j is its velocity, state j + 2.
                expected -= second(w[static_cast<std::size_t>(i)], q[static_cast<std::size_t>(j)]) * point.x[static_cast<std::size_t>(j + 2)];
                // The mass entries of the derived equations sit in the rows and columns of the
                // velocity states, hence the offset of 2 for both.
                EXPECT_NEAR(Evaluate(*mass.at({i + 2, j + 2}), point), second(w[static_cast<std::size_t>(i)], w[static_cast<std::size_t>(j)]), 1e-5);
            }
            EXPECT_NEAR(Evaluate(*rhs.at(i + 2), point), expected, 1e-5) << "rhs[" << w[static_cast<std::size_t>(i)] << "]";
        }
    }
}

// ---------------------------------------------------------------------------------------
// Files that mix sections, and old files

TEST(LagrangianFiles, OdeEntriesOfOtherStatesSolveBesideTheDerivedOnes)
{
    // A file may hold both an ode and a lagrangian section as long as they cover different states.
    // The derived mass matrix then spans the whole system, so the states from the ode section need
    // their own rows in it.
    Parsed mixed("parameters m = 2, k = 3;\n"
                 "states q = 0.5, w = 1, x = 4, y = 6;\n"
                 "ode { rhs[x] = -x; rhs[y] = y; mass[y][y] = 3; }\n"
                 "lagrangian { velocity[q] = w; kinetic = 0.5*m*w^2; potential = 0.5*k*q^2; }\n");
    ASSERT_TRUE(mixed.ok) << mixed.log;
    // x had no mass row and gets a 1; y keeps its own.
    EXPECT_EQ(mixed.parser.MassEntries().count({2, 2}), 1u);
    // The point repeats the declared initial values. By hand, w' = -3 · 0.5 / 2 = -0.75, and y' =
    // 6 / 3 = 2 because y keeps its mass of 3.
    Point point{0.0, {0.5, 1.0, 4.0, 6.0}, {2.0, 3.0}, {0.0}};
    const std::vector<double> dx = Derivatives(mixed.parser, point);
    EXPECT_DOUBLE_EQ(dx[0], 1.0);          // q' = w
    EXPECT_DOUBLE_EQ(dx[1], -3.0 * 0.5 / 2); // m w' = -k q
    EXPECT_DOUBLE_EQ(dx[2], -4.0);
    EXPECT_DOUBLE_EQ(dx[3], 2.0);
}

TEST(LagrangianFiles, TheEntryWordsAreWordsOnlyInsideTheSection)
{
    // The words serve here as state names, in index brackets and inside expressions. The anim
    // lagrangianx begins with the section's keyword but has to be read as one longer name.
    Parsed old("states kinetic = 1, potential, velocity, force, dissipation;\n"
               "ode { rhs[kinetic] = -kinetic; rhs[force] = velocity; }\n"
               "anims { lagrangianx = kinetic; }\n");
    ASSERT_TRUE(old.ok) << old.log;
    EXPECT_EQ(old.parser.DeclaredStates(),
              (std::vector<std::string>{"kinetic", "potential", "velocity", "force", "dissipation"}));
    EXPECT_FALSE(old.parser.HasMassMatrix());

    // The section word and the entry words are recognised in any mix of upper and lower case.
    Parsed upper("parameters m = 1; states q, w = 1;\n"
                 "LAGRANGIAN { Velocity[q] = w; KINETIC = 0.5*m*w^2; }\n");
    EXPECT_TRUE(upper.ok) << upper.log;
}

TEST(LagrangianFiles, ZeroAndNegativeVelocitiesEvaluateWithoutDomainErrors)
{
    // The power rule brings in ln(w); simplified after each differentiation, a constant
    // exponent leaves none behind.
    for (const char* velocities : {"w1 = 0, w2 = 0", "w1 = -1.5, w2 = -0.25", "w1 = 0, w2 = -2"}) {
        SCOPED_TRACE(velocities);
        Parsed file(std::string("parameters m = 1.5, k = 2;\nstates q1 = 0.3, q2 = -0.2, ") + velocities + ";\n"
                    "lagrangian { velocity[q1] = w1; velocity[q2] = w2;\n"
                    "  kinetic = 0.5*m*w1^2 + 0.5*m*(w1 + w2)^2 + m*w1*w2^3/3;\n"
                    "  potential = 0.5*k*q1^2 + 0.5*k*(q2 - q1)^2; }\n");
        ASSERT_TRUE(file.ok) << file.log;
        std::vector<double> x(4), p(2), dx(4);
        file.parser.InitialStates(x.data());
        file.parser.InitialParams(p.data());
        // Starts after the parse, so only messages from the evaluation itself are collected.
        LogCapture log;
        // The file declares no insignals, so no array is passed for them.
        file.parser.Ode(0.0, x.data(), p.data(), nullptr, dx.data());
        EXPECT_EQ(log.Text(), "");
        for (double value : dx)
            EXPECT_TRUE(std::isfinite(value));
        // Finite results alone would not show a leftover logarithm multiplied by zero, so the text
        // of the equations is searched as well.
        for (const auto& [state, equation] : file.parser.RightHandSides())
            EXPECT_EQ(equation->text.find("ln("), std::string::npos) << equation->text;
    }
}

// ---------------------------------------------------------------------------------------
// Errors

struct ErrorCase {
    const char* section;  // follows the three lines of declarations below
    const char* line;     // the expected log line
    const char* before;   // a line the log shows before it, or ""
};

constexpr const char* kDeclarations = "parameters m = 1, l = 2;\n"  // line 1
                                      "states q = 0.5, w = 0, x, v = 1, z;\n"
                                      "insignals { u = 1; } anims { a = q; }\n";

TEST(LagrangianErrors, EachErrorNamesItsLineAndTheName)
{
    // For error 215 the line is that of whichever entry comes second, in the ode or the lagrangian
    // section. Error 212 is reported at the closing brace, where the missing kinetic energy
    // becomes certain. In the singular cases the line is that of the kinetic energy; 0.5*m*(w +
    // v)^2 gives the mass rows (m, m) and (m, m), so both coordinates are named.
    const ErrorCase cases[] = {
        {"lagrangian {\n velocity[q] = nope;\n kinetic = w^2; }", "m.dyn(5) : error 210: Velocity must be a state \"nope\"", ""},
        {"lagrangian { velocity[q] = m; kinetic = w^2; }", "m.dyn(4) : error 210: Velocity must be a state \"m\"", ""},
        {"lagrangian { velocity[m] = w; kinetic = w^2; }", "m.dyn(4) : error 208: Index must be a state name \"m\"", ""},
        {"lagrangian { velocity[q] = w;\n velocity[x] = w; kinetic = w^2; }",
         "m.dyn(5) : error 211: Coordinate or velocity used twice \"w\"", ""},
        {"lagrangian { velocity[q] = w;\n velocity[w] = x; kinetic = w^2; }",
         "m.dyn(5) : error 211: Coordinate or velocity used twice \"w\"", ""},
        {"lagrangian { velocity[q] = q; kinetic = 1; }", "m.dyn(4) : error 211: Coordinate or velocity used twice \"q\"", ""},
        {"lagrangian { velocity[q] = w;\n potential = q;\n}", "m.dyn(6) : error 212: Missing kinetic energy \"kinetic\"", ""},
        {"lagrangian { velocity[q] = w;\n kinetic = 0.5*m*abs(w)*w; }",
         "m.dyn(5) : error 213: Cannot differentiate function \"abs\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2;\n potential = (q > 0)*q; }",
         "m.dyn(5) : error 213: Cannot differentiate function \">\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2;\n dissipation = floor(w); }",
         "m.dyn(5) : error 213: Cannot differentiate function \"floor\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2;\n force[w] = 1; }",
         "m.dyn(5) : error 214: Force on a name that is not a coordinate \"w\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2;\n force[l] = 1; }",
         "m.dyn(5) : error 214: Force on a name that is not a coordinate \"l\"", ""},
        {"ode { rhs[q] = 1; }\nlagrangian {\n velocity[q] = w; kinetic = w^2; }",
         "m.dyn(6) : error 215: rhs or mass for a coordinate or velocity \"q\"", ""},
        {"ode { mass[x][w] = 1; }\nlagrangian {\n velocity[q] = w; kinetic = w^2; }",
         "m.dyn(6) : error 215: rhs or mass for a coordinate or velocity \"w\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2; }\node {\n rhs[w] = 0; }",
         "m.dyn(6) : error 215: rhs or mass for a coordinate or velocity \"w\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2; }\node { mass[x][x] = 1;\n mass[x][q] = 0; }",
         "m.dyn(6) : error 215: rhs or mass for a coordinate or velocity \"q\"", ""},
        {"lagrangian { velocity[q] = w;\n kinetic = w^2 + x; }", "m.dyn(5) : error 216: Name not allowed in an energy \"x\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2;\n potential = u*q; }",
         "m.dyn(5) : error 216: Name not allowed in an energy \"u\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2;\n dissipation = a*w^2; }",
         "m.dyn(5) : error 216: Name not allowed in an energy \"a\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2 + nope; }", "m.dyn(4) : error 206: Undeclared variable \"nope\"", ""},
        {"lagrangian { velocity[q] = w; speed[q] = 1; }", "m.dyn(4) : error 202: Unexpected token \"speed\"", ""},
        {"lagrangian { velocity[q] = w; kinetic = w^2; }\nlagrangian { }",
         "m.dyn(5) : error 202: Unexpected token \"lagrangian\"", ""},
        // The kinetic energy leaves a velocity out: singular at the initial state.
        {"lagrangian { velocity[q] = w; velocity[x] = v;\n kinetic = 0.5*m*w^2; }",
         "m.dyn(5) : error 209: Mass matrix is singular \"x\"",
         "The mass matrix of the lagrangian section is singular at the initial state in the coordinates x"},
        {"lagrangian { velocity[q] = w; velocity[x] = v;\n kinetic = 0.5*m*(w + v)^2; potential = q^2 + x^2; }",
         "m.dyn(5) : error 209: Mass matrix is singular \"q, x\"",
         "The mass matrix of the lagrangian section is singular at the initial state in the coordinates q, x"},
        // Singular only where the initial state puts it: the mass m*z^2 vanishes at z = 0.
        {"lagrangian { velocity[z] = v;\n kinetic = 0.5*m*z^2*v^2; }",
         "m.dyn(5) : error 209: Mass matrix is singular \"z\"",
         "The mass matrix of the lagrangian section is singular at the initial state in the coordinates z"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(kDeclarations) + c.section + "\n";
        SCOPED_TRACE(text);
        Parsed file(text);
        EXPECT_FALSE(file.ok);
        std::vector<std::string> lines;
        std::istringstream log(file.log);
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        // Stops the test here if nothing was logged, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(lines.empty());
        // The error has to be the last line logged, so nothing may follow it, such as a second
        // error caused by the first.
        EXPECT_EQ(lines.back(), c.line);
        if (*c.before) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[lines.size() - 2], c.before);
        }
        EXPECT_TRUE(file.parser.DeclaredStates().empty()); // everything is cleaned up
    }
}

} // namespace
