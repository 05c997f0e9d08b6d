#include "equations/Equation.h"

#include "expression/FunctionInterpreter.h"

Equation::Equation() = default;
Equation::~Equation() = default;
