/*
 * Rebuilds the text of an equation file from a parser's declarations and compiled equations.
 * PrintEquationFile appends the sections to one string in a fixed order, and each helper leaves
 * out its section when there is nothing to put in it. The equations are printed from their
 * expression trees, so the result does not depend on how the source was laid out.
 */
#include "equations/EquationFilePrinter.h"

#include "equations/SimParser.h"
#include "expression/ExpressionPrinter.h"
#include "expression/FunctionInterpreter.h"

#include <vector>

namespace kinovo {
namespace {

std::string Text(const Equation& equation) { return PrintExpression(*equation.interpreter->Root()); }

// keyword name = value, ...; (nothing without names, since an empty list is no section)
void AppendValues(std::string& out, const char* keyword, const std::vector<std::string>& names,
                  const std::vector<double>& values)
{
    if (names.empty())
        return;
    out += keyword;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? " " : ", ") + names[i] + " = " + PrintNumber(values[i]);
    out += ";\n";
}

void AppendEquations(std::string& out, const char* keyword, const std::vector<std::string>& names,
                     const std::vector<std::unique_ptr<Equation>>& equations)
{
    // names and equations run in parallel: equations[i] belongs to names[i] and must exist for
    // each name.
    if (names.empty())
        return;
    out += std::string(keyword) + " {\n";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += "    " + names[i] + " = " + Text(*equations[i]) + ";\n";
    out += "}\n";
}

void AppendOde(std::string& out, const SSimParser& parser)
{
    // Mass entries alone are enough to need the section.
    if (parser.RightHandSides().empty() && parser.MassEntries().empty())
        return;
    // The entries are keyed by state index, while the file names states, so each index is looked
    // up here.
    const std::vector<std::string> states = parser.DeclaredStates();
    out += "ode {\n";
    for (const auto& [state, equation] : parser.RightHandSides())
        out += "    rhs[" + states[static_cast<std::size_t>(state)] + "] = " + Text(*equation) + ";\n";
    for (const auto& [position, equation] : parser.MassEntries())
        out += "    mass[" + states[static_cast<std::size_t>(position.first)] + "][" +
               states[static_cast<std::size_t>(position.second)] + "] = " + Text(*equation) + ";\n";
    out += "}\n";
}

} // namespace

std::string PrintEquationFile(const SSimParser& parser)
{
    std::string out;
    for (const std::string& time : parser.DeclaredTimeNames())
        out += "time " + time + ";\n";
    // The parser fills a raw buffer, so the vector must have its full size before the call.
    std::vector<double> params(parser.DeclaredParams().size());
    parser.InitialParams(params.data());
    AppendValues(out, "parameters", parser.DeclaredParams(), params);
    std::vector<double> states(parser.DeclaredStates().size());
    parser.InitialStates(states.data());
    AppendValues(out, "states", parser.DeclaredStates(), states);
    AppendEquations(out, "insignals", parser.DeclaredInsignals(), parser.InsignalEquations());
    AppendOde(out, parser);
    AppendEquations(out, "anims", parser.DeclaredAnims(), parser.AnimEquations());
    return out;
}

} // namespace kinovo
