#pragma once
// The check that loaded native code computes what the interpreter computes: both evaluate
// every equation on the file's initial values and on a few values around them, and every
// value, and every expression error (which equation, which error), must be the same, bit
// for bit.

#include "equations/CompiledEquations.h"
#include "equations/SimParser.h"

#include <string>

namespace kinovo {

// True when `native`, calling `helpers`, matches the interpreted `parser` on every
// sample; otherwise false with what differed first in `difference`. Evaluates the
// parser's interpreters, so no other thread may evaluate `parser` meanwhile; reports
// nothing to the log.
bool MatchesInterpreter(const SSimParser& parser, const CompiledEquations& native, const kinovo_helpers& helpers,
                        std::string& difference);

} // namespace kinovo
