#pragma once
// What an FMU's modelDescription.xml says, as plain data read once, with no binary
// loaded: the interfaces it offers, its variables with causality, variability and start
// values, the model structure (which variables are state derivatives, in state order)
// and the default experiment.

#include <optional>
#include <string>
#include <vector>

namespace kinovo {

enum class FmuVariableType { Real, Integer, Boolean, String, Enumeration };
enum class FmuCausality { Parameter, CalculatedParameter, Input, Output, Local, Independent };

struct FmuVariable {
    std::string name;  // as the FMU writes it
    std::string description;
    unsigned valueReference = 0;
    FmuVariableType type = FmuVariableType::Real;
    FmuCausality causality = FmuCausality::Local;
    std::string variability;  // "constant", "fixed", "tunable", "discrete" or "continuous"
    std::string initial;      // "exact", "approx", "calculated" or empty (the default)
    std::optional<double> start;  // Booleans read as 0/1; strings have none
    int derivativeOf = 0;         // Real variables: the index (from 1) of the variable it is the derivative of
};

// One of the two interfaces (model exchange, co-simulation) as the FMU declares it.
struct FmuInterface {
    bool offered = false;
    std::string modelIdentifier;
    bool canGetAndSetFMUstate = false;
    bool canBeInstantiatedOnlyOncePerProcess = false;
    bool needsExecutionTool = false;
    bool completedIntegratorStepNotNeeded = false;
    bool canHandleVariableCommunicationStepSize = false;
};

struct FmuDescription {
    std::string fmiVersion;
    std::string modelName;
    std::string guid;
    std::string description;
    std::string generationTool;
    int eventIndicatorCount = 0;
    FmuInterface modelExchange;
    FmuInterface coSimulation;
    std::vector<FmuVariable> variables;
    // ModelStructure/Derivatives: indices (from 1) into variables, in the order of the
    // continuous state vector.
    std::vector<int> derivatives;
    std::optional<double> startTime;
    std::optional<double> stopTime;
    std::optional<double> tolerance;
    std::optional<double> stepSize;

    // The index (from 0) into variables of each continuous state, in state order.
    std::vector<std::size_t> StateIndices() const;
};

// Reads the description from the text of a modelDescription.xml. Nothing, with `error`
// saying what is wrong, for malformed XML, an FMI version other than 2.0, a description
// without either interface, or a model structure that points at no variable.
std::optional<FmuDescription> ReadFmuDescription(const std::string& xmlText, std::string& error);

} // namespace kinovo
