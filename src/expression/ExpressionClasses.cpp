/*
 * Maps the type number of a function or operator node to the exact class that implements it.
 * EvaluationProgram's compiler compares the answer with the node's own typeid: on a match it emits
 * the built-in instruction for that number, and on a mismatch or null one that calls the node's
 * Evaluate. Both lookups keep no state and return type_info objects that last until the program
 * ends, so callers never free them.
 */
#include "expression/ExpressionClasses.h"

#include "expression/FunctionParser.h"
#include "expression/OperationParser.h"

namespace kinovo {

const std::type_info* FunctionClass(int functionType)
{
    switch (functionType) {
    case 1: return &typeid(LnFunction);
    case 2: return &typeid(LogFunction);
    case 3: return &typeid(ExpFunction);
    case 4: return &typeid(AbsFunction);
    case 5: return &typeid(SqrtFunction);
    case 6: return &typeid(NegFunction);
    case 8: return &typeid(SinFunction);
    case 9: return &typeid(CosFunction);
    case 10: return &typeid(TanFunction);
    case 11: return &typeid(SecFunction);
    case 12: return &typeid(CscFunction);
    case 13: return &typeid(CotFunction);
    case 14: return &typeid(ArcSinFunction);
    case 15: return &typeid(ArcCosFunction);
    case 16: return &typeid(ArcTanFunction);
    case 17: return &typeid(ArcSecFunction);
    case 18: return &typeid(ArcCscFunction);
    case 19: return &typeid(ArcCotFunction);
    case 20: return &typeid(HSinFunction);
    case 21: return &typeid(HCosFunction);
    case 22: return &typeid(HTanFunction);
    case 23: return &typeid(HSecFunction);
    case 24: return &typeid(HCscFunction);
    case 25: return &typeid(HCotFunction);
    case 26: return &typeid(NotFunction);
    case 27: return &typeid(BitwiseCompliment);
    case 28: return &typeid(CeilingFunction);
    case 29: return &typeid(FloorFunction);
    // Types 0 and 7, the random numbers, end here like any number outside 1 to 29; null leaves
    // such a node to its own Evaluate.
    default: return nullptr;
    }
}

// Covers the same numbers as FindOperatorRule. An operator is compiled only when both know it, so
// a new one needs an entry in each.
const std::type_info* OperatorClass(int operatorType)
{
    switch (operatorType) {
    case 3: return &typeid(PlusOperator);
    case 4: return &typeid(MinusOperator);
    case 5: return &typeid(MultiplyOperator);
    case 6: return &typeid(DivideOperator);
    case 7: return &typeid(ModulusOperator);
    case 8: return &typeid(PowerOperator);
    case 9: return &typeid(IsLessThanOperator);
    case 10: return &typeid(IsGreaterThanOperator);
    case 11: return &typeid(IsEqualToOperator);
    case 12: return &typeid(IsNotEqualToOperator);
    case 13: return &typeid(IsLessThanOrEqualToOperator);
    case 14: return &typeid(IsGreaterThanOrEqualToOperator);
    case 15: return &typeid(AndOperator);
    case 16: return &typeid(OrOperator);
    case 18: return &typeid(BitwiseAndOperator);
    case 19: return &typeid(BitwiseInclusiveOrOperator);
    case 20: return &typeid(BitwiseExclusiveOrOperator);
    // Reached by 17 and by numbers below 3 or above 20.
    default: return nullptr;
    }
}

} // namespace kinovo
