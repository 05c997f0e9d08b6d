#pragma once
// The names under which an FMU's variables appear in Kinovo. FMI names may hold
// characters that expressions do not accept ("body.frame_a.r_0[1]", "der(x)"), so each
// gets a name by one rule:
// - "[i]" becomes "_i" ("r_0[1]" -> "r_0_1", "a[1,2]" -> "a_1_2");
// - any other character than a letter, a digit, "_" or "." becomes "_" ("der(x)" -> "der_x_");
// - a name that does not start with a letter gets "v_" in front;
// - a name already given (or reserved) gets "_2", "_3", ... in the order of the names.

#include <string>
#include <vector>

namespace kinovo {

// The expression name of one FMI name, before clashes are resolved.
std::string ExpressionNameOf(const std::string& fmiName);

// The expression names of `fmiNames` in order, none equal to another or to a reserved name.
std::vector<std::string> ExpressionNames(const std::vector<std::string>& fmiNames,
                                         const std::vector<std::string>& reserved);

} // namespace kinovo
