#pragma once
// Expression trees written back as text that the expression parser reads into the same
// tree: every constant with 17 significant digits (enough to give back the very same
// double), function names in lower case, and parentheses exactly where the parser's
// precedences and its left-to-right grouping need them. The text of a simplified tree,
// parsed and simplified again, prints as the same text.
//
// ToString (three significant digits, upper-case names, a blank inside every bracket) is
// for showing a tree; this is for writing one into a file that is read again.

#include <string>

class Parser;

namespace kinovo {

std::string PrintExpression(const Parser& tree);

// A number as PrintExpression writes it on its own: 17 significant digits, "1e999" for
// infinity (which the reader turns back into infinity), a leading "-" when negative.
std::string PrintNumber(double value);

// A function's name as PrintExpression writes it: the name table's, in lower case.
std::string WrittenFunctionName(int functionType);

} // namespace kinovo
