// The lagrangian section of an equation file: reading its entries, checking them, and
// putting the Euler-Lagrange equations derived from them among the file's equations.

#include "equations/LagrangianSection.h"

#include "equations/LagrangianDerivation.h"
#include "equations/MassSingularity.h"
#include "equations/SimParser.h"
#include "expression/ExpressionPrinter.h"
#include "expression/FunctionInterpreter.h"
#include "expression/ParseErrorMsg.h"
#include "support/Log.h"

namespace {

// The cast through unsigned char keeps characters above 127 from turning into negative codes where
// char is signed.
constexpr int Code(char c) { return static_cast<unsigned char>(c); }

} // namespace

// The entries are only collected while reading, so they may come in any order. The steps after the
// closing brace depend on each other: the check makes sure of what the installation uses without
// testing, and the mass check evaluates the equations just installed.
void SSimParser::ParseLagrangian()
{
    if (hasLagrangian)
        RaiseUnexpected(); // one section per file
    hasLagrangian = true;
    Next();
    Expect(Code('{'));
    Next();
    LagrangianSection section;
    while (IsIdentifier())
        ParseLagrangianEntry(section);
    Expect(Code('}'));
    section.closingLine = Line();
    CheckLagrangian(section);
    InstallLagrangeEquations(section);
    CheckMassAtInitialState(section);
    Next();
}

// A repeated kinetic, potential or dissipation entry replaces the earlier one, and any other word
// is an error.
void SSimParser::ParseLagrangianEntry(LagrangianSection& section)
{
    if (TokenIsWord("velocity")) {
        ParseVelocityEntry(section);
    } else if (TokenIsWord("force")) {
        ParseForceEntry(section);
    } else if (TokenIsWord("kinetic")) {
        section.kinetic = ParseEnergy("kinetic");
    } else if (TokenIsWord("potential")) {
        section.potential = ParseEnergy("potential");
    } else if (TokenIsWord("dissipation")) {
        section.dissipation = ParseEnergy("dissipation");
    } else {
        RaiseUnexpected();
    }
}

// "velocity" "[" coordinate "]" "=" velocity ";"
void SSimParser::ParseVelocityEntry(LagrangianSection& section)
{
    // Taken before reading on, so that an error names the line the entry starts on even if it runs
    // over several.
    const int line = Line();
    Next();
    const int coordinate = ParseStateIndex();
    Expect(Code('='));
    Next();
    Expect(TokenIdentifier);
    const auto velocity = FindSymbol(token);
    if (!velocity || velocity->kind != KindState)
        throw VelocityNotAState;
    // A state may belong to one pair only, in either role. After velocity[x] = v, the entry
    // velocity[v] = a is refused because v is already taken.
    for (int state : {coordinate, velocity->index})
        if (section.CoordinateOf(state) >= 0)
            RaiseAt(UsedTwice, line, declaredStates[static_cast<std::size_t>(state)]);
    // velocity[x] = x gets past the loop above, as the pair is not in the section yet.
    if (coordinate == velocity->index)
        RaiseAt(UsedTwice, line, token);
    section.coordinates.push_back({coordinate, velocity->index, line});
    Next();
    Expect(Code(';'));
    Next();
}

// "force" "[" coordinate "]" "=" expression ";"; the name is checked with the section.
void SSimParser::ParseForceEntry(LagrangianSection& section)
{
    const int line = Line();
    Next();
    Expect(Code('['));
    Next();
    Expect(TokenIdentifier);
    std::string name = token;
    Next();
    Expect(Code(']'));
    Next();
    LagrangianSection::Energy value{ParseEquation(KindInsignal, "force[" + name + "]"), line};
    for (auto& force : section.forces)
        if (force.name == name) {
            force.value = std::move(value); // as in the ode section, the later entry holds
            return;
        }
    section.forces.push_back({std::move(name), std::move(value)});
}

// word "=" expression ";". An energy may name any declared name while it is read; which
// ones it may use is checked with the whole section.
LagrangianSection::Energy SSimParser::ParseEnergy(const char* word)
{
    const int line = Line();
    Next();
    return {ParseEquation(KindAnim, word), line};
}

void SSimParser::CheckLagrangian(const LagrangianSection& section)
{
    // Also guards InstallLagrangeEquations, which uses the kinetic equation without a test.
    if (!section.kinetic.equation)
        RaiseAt(MissingKinetic, section.closingLine, "kinetic");
    for (const auto& force : section.forces) {
        const auto symbol = FindSymbol(force.name);
        const int at = symbol && symbol->kind == KindState ? section.CoordinateOf(symbol->index) : -1;
        // CoordinateOf finds velocities as well, so the second comparison is what refuses a force
        // on w instead of q. An unknown name has already given -1, so symbol is not dereferenced
        // when empty.
        if (at < 0 || section.coordinates[static_cast<std::size_t>(at)].coordinate != symbol->index)
            RaiseAt(ForceNotOnCoordinate, force.value.line, force.name);
    }
    // The forces are left out because they are not differentiated.
    for (const auto* energy : {&section.kinetic, &section.potential, &section.dissipation}) {
        if (!energy->equation)
            continue;
        const Equation& equation = *energy->equation;
        // The bindings and the interpreter's variables share their numbering, which is how a
        // refused symbol gets its name back.
        for (std::size_t i = 0; i < equation.bindings.size(); ++i) {
            const Symbol& symbol = equation.bindings[i];
            // A state outside the pairs is refused because the derivation has no term for its
            // change in time: a momentum that held it would be differentiated incompletely.
            const bool allowed = symbol.kind == KindTime || symbol.kind == KindParameter ||
                                 (symbol.kind == KindState && section.CoordinateOf(symbol.index) >= 0);
            if (!allowed)
                RaiseAt(NotAllowedInEnergy, energy->line, equation.interpreter->VariableName(static_cast<int>(i)));
        }
        if (const Parser* node = kinovo::FindUndifferentiable(*equation.interpreter->Root()))
            RaiseAt(CannotDifferentiate, energy->line, kinovo::WrittenName(*node));
    }
    // Finds ode entries read before this section. A mass entry counts if the state is its row or
    // its column. For later ones, RefuseDerivedState raises the same error from the marks in
    // derivedStates.
    for (const auto& coordinate : section.coordinates) {
        for (int state : {coordinate.coordinate, coordinate.velocity}) {
            bool written = odeexpl.count(state) != 0;
            for (const auto& entry : odeimpl)
                written = written || entry.first.first == state || entry.first.second == state;
            if (written)
                RaiseAt(DerivedStateEntry, coordinate.line, declaredStates[static_cast<std::size_t>(state)]);
        }
    }
}

// Needs a section that has passed CheckLagrangian. The derivation works with names and positions
// among the coordinates, and the results are translated back to state indices here.
void SSimParser::InstallLagrangeEquations(const LagrangianSection& section)
{
    kinovo::LagrangianSystem system;
    for (const auto& coordinate : section.coordinates) {
        system.coordinates.push_back(declaredStates[static_cast<std::size_t>(coordinate.coordinate)]);
        system.velocities.push_back(declaredStates[static_cast<std::size_t>(coordinate.velocity)]);
    }
    system.timeNames = DeclaredTimeNames();
    // An energy that was not given becomes a null pointer, which the derivation takes as absent.
    auto root = [](const LagrangianSection::Energy& energy) {
        return energy.equation ? energy.equation->interpreter->Root() : nullptr;
    };
    system.kinetic = root(section.kinetic);
    system.potential = root(section.potential);
    system.dissipation = root(section.dissipation);
    system.forces.assign(section.coordinates.size(), nullptr);
    // The symbol and the position are used unchecked, since CheckLagrangian has matched each force
    // to a coordinate. Coordinates without a force keep their null.
    for (const auto& force : section.forces)
        system.forces[static_cast<std::size_t>(section.CoordinateOf(FindSymbol(force.name)->index))] =
            root(force.value);

    kinovo::LagrangianEquations derived;
    // A failure here can come from a derived expression that is nowhere in the file, so it is
    // reported at the line of the kinetic energy, with that energy's text in the log.
    try {
        derived = kinovo::DeriveLagrangeEquations(system);
    } catch (const ParseErrorMsg& error) {
        kinovo::LogLine(section.kinetic.equation->text);
        ReportExpressionError(error);
        RaiseAt(BadExpression, section.kinetic.line, ";");
    }

    auto install = [this](std::unique_ptr<FunctionInterpreter> interpreter, std::string label) {
        auto equation = std::make_unique<Equation>();
        // The text has to be printed before the interpreter is moved into the equation on the next
        // line.
        equation->text = kinovo::PrintExpression(*interpreter->Root());
        equation->interpreter = std::move(interpreter);
        equation->label = std::move(label);
        BindEquation(*equation, KindInsignal);
        return equation;
    };
    const auto name = [this](int state) { return declaredStates[static_cast<std::size_t>(state)]; };
    derivedStates.resize(declaredStates.size(), false);
    for (std::size_t i = 0; i < section.coordinates.size(); ++i) {
        const int q = section.coordinates[i].coordinate;
        const int w = section.coordinates[i].velocity;
        // The coordinate's own equation is 1 * dq/dt = w. Its row needs the explicit 1 because the
        // velocity rows have mass entries too.
        odeexpl[q] = install(std::make_unique<FunctionInterpreter>(name(w)), "rhs[" + name(q) + "]");
        odeimpl[{q, q}] = install(std::make_unique<FunctionInterpreter>("1"), "mass[" + name(q) + "][" + name(q) + "]");
        odeexpl[w] = install(std::move(derived.rhs[i]), "rhs[" + name(w) + "]");
        derivedStates[static_cast<std::size_t>(q)] = derivedStates[static_cast<std::size_t>(w)] = true;
    }
    // Positions count coordinates, not states. With the states x, y, vx, vy and the pairs x-vx and
    // y-vy, position (0,1) becomes row 2, column 3.
    for (auto& [position, interpreter] : derived.mass) {
        const int row = section.coordinates[static_cast<std::size_t>(position.first)].velocity;
        const int column = section.coordinates[static_cast<std::size_t>(position.second)].velocity;
        odeimpl[{row, column}] = install(std::move(interpreter), "mass[" + name(row) + "][" + name(column) + "]");
    }
}

// The velocity block of the mass matrix at the initial state, with the default parameters
// and the time 0: a singular one would make every run fail, so it is refused here with
// the coordinates it leaves undetermined.
void SSimParser::CheckMassAtInitialState(const LagrangianSection& section)
{
    const int n = static_cast<int>(section.coordinates.size());
    std::vector<double> block(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    // One element more than needed, so that data() points at a real element even without
    // insignals. The energies cannot use insignals, so the zeros do not affect the mass.
    const std::vector<double> noInsignals(declaredInsignals.size() + 1, 0.0);
    const Values values{0.0, initialStates.data(), initialParams.data(), noInsignals.data(), nullptr};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const auto entry = odeimpl.find({section.coordinates[static_cast<std::size_t>(i)].velocity,
                                             section.coordinates[static_cast<std::size_t>(j)].velocity});
            // Entries that were not installed are constant zeros and keep the 0 the block was
            // filled with. The block is stored by rows: with n = 2, row 1 and column 0 is element
            // 2.
            if (entry != odeimpl.end())
                block[static_cast<std::size_t>(i * n + j)] = EvaluateEquation(*entry->second, values, OnFailure::Zero);
        }
    const std::vector<int> singular = kinovo::SingularUnknowns(std::move(block), n);
    if (singular.empty())
        return;
    std::string names;
    // The unknowns are positions among the coordinates, and they are reported by the coordinate's
    // name although the block belongs to the velocities.
    for (int i : singular)
        names += (names.empty() ? "" : ", ") + declaredStates[static_cast<std::size_t>(section.coordinates[static_cast<std::size_t>(i)].coordinate)];
    kinovo::LogLine("The mass matrix of the lagrangian section is singular at the initial state in the coordinates " + names);
    RaiseAt(SingularMass, section.kinetic.line, names);
}

void SSimParser::RefuseDerivedState(int state)
{
    // The marks are empty until a lagrangian section has been installed, and states declared after
    // it lie beyond their end, so the size is tested first.
    if (static_cast<std::size_t>(state) < derivedStates.size() && derivedStates[static_cast<std::size_t>(state)])
        RaiseAt(DerivedStateEntry, Line(), declaredStates[static_cast<std::size_t>(state)]);
}

// Gives each state without a mass entry the row 1 * dz/dt = rhs, which the mass matrix needs once
// the lagrangian section has put entries into it. It has to see the complete set of entries, as
// one read later could fall into a row already filled here.
void SSimParser::AddUnitMassRows()
{
    if (!hasLagrangian)
        return;
    std::vector<bool> hasRow(declaredStates.size(), false);
    // Any entry in the row counts, even one off the diagonal, so a row the user wrote gets no
    // extra 1.
    for (const auto& entry : odeimpl)
        hasRow[static_cast<std::size_t>(entry.first.first)] = true;
    for (std::size_t k = 0; k < declaredStates.size(); ++k) {
        if (hasRow[k])
            continue;
        auto equation = CompileEquation("1", KindInsignal);
        equation->label = "mass[" + declaredStates[k] + "][" + declaredStates[k] + "]";
        odeimpl[{static_cast<int>(k), static_cast<int>(k)}] = std::move(equation);
    }
}
