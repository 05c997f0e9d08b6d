#pragma once
// The node classes of the catalogue by type number. A walk that applies the catalogue's
// rules itself (the interpreter's flat program, the code generator) checks that a node's
// dynamic class is exactly the one of its number, since any other class may evaluate in
// its own way.

#include <typeinfo>

namespace kinovo {

// The function class of types 1 .. 29 except 7 (the random numbers), else null.
const std::type_info* FunctionClass(int functionType);
// The operator class of types 3 .. 16 and 18 .. 20, else null.
const std::type_info* OperatorClass(int operatorType);

} // namespace kinovo
