#pragma once
// An equation file written out from what a parser read: the same declarations with
// their values, and every compiled equation as an expression text, the ones derived
// from a lagrangian section included, so that the text is a plain equation file that
// parses into the same equations. Constants and values are written with 17 significant
// digits; writing out what the written file parses into gives the same text.

#include <string>

class SSimParser;

namespace kinovo {

std::string PrintEquationFile(const SSimParser& parser);

} // namespace kinovo
