/*
 * Turns the text of a modelDescription.xml into an FmuDescription, or into one error message. The
 * root element's attributes and the two interface elements are read first, then the variables in
 * document order, then the list of derivatives, which refers to variables by position and so needs
 * them complete. Numbers pass through one helper that yields nothing for a missing or unreadable
 * attribute; each caller decides whether that is an error, a default or simply an absent value.
 * StateIndices later follows the checked derivatives back to their states.
 */
#include "simulation/fmi/FmuDescription.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cstring>

namespace kinovo {

namespace {

// Uses from_chars because it ignores the locale: a decimal comma set for the GUI would make strtod
// stop at the point in "0.5". It does not skip leading blanks itself, hence the loop. Text after
// the number is ignored, and a value out of double's range counts as no number.
std::optional<double> NumberAttribute(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        return std::nullopt;
    }
    const char* text = attribute.value();
    while (*text == ' ') {
        ++text;
    }
    double value = 0.0;
    const char* end = text + std::strlen(text);
    const auto [stop, failure] = std::from_chars(text, end, value);
    if (failure != std::errc() || stop == text) {
        return std::nullopt;
    }
    return value;
}

// A missing attribute reads as empty text in pugixml and therefore counts as false. Callers that
// must tell "missing" from "false" look for the attribute first, as StartValue does.
bool BooleanAttribute(const pugi::xml_node& node, const char* name)
{
    const std::string text = node.attribute(name).value();
    return text == "true" || text == "1";
}

// Start values are kept as doubles whatever the type, so a Boolean becomes 1.0 or 0.0. Strings
// have no such form and report no start, just like a variable without the attribute.
std::optional<double> StartValue(const pugi::xml_node& typeNode, FmuVariableType type)
{
    if (type == FmuVariableType::String) {
        return std::nullopt;
    }
    if (type == FmuVariableType::Boolean) {
        const pugi::xml_attribute attribute = typeNode.attribute("start");
        if (!attribute) {
            return std::nullopt;
        }
        return BooleanAttribute(typeNode, "start") ? 1.0 : 0.0;
    }
    return NumberAttribute(typeNode, "start");
}

std::optional<FmuCausality> CausalityOf(const std::string& text)
{
    static const std::pair<const char*, FmuCausality> table[] = {
        {"parameter", FmuCausality::Parameter}, {"calculatedParameter", FmuCausality::CalculatedParameter},
        {"input", FmuCausality::Input},         {"output", FmuCausality::Output},
        {"local", FmuCausality::Local},         {"independent", FmuCausality::Independent},
        {"", FmuCausality::Local},
    };
    for (const auto& [name, causality] : table) {
        if (text == name) {
            return causality;
        }
    }
    // A word outside the table is left for ReadVariable to report, rather than being taken for one
    // of the known causalities.
    return std::nullopt;
}

// The variable's type element (Real, Integer, Boolean, String or Enumeration).
bool ReadType(const pugi::xml_node& node, FmuVariable& variable, pugi::xml_node& typeNode)
{
    static const std::pair<const char*, FmuVariableType> table[] = {
        {"Real", FmuVariableType::Real},       {"Integer", FmuVariableType::Integer},
        {"Boolean", FmuVariableType::Boolean}, {"String", FmuVariableType::String},
        {"Enumeration", FmuVariableType::Enumeration},
    };
    // The first child with a known type name decides; children with other names are passed over.
    for (const pugi::xml_node& child : node.children()) {
        for (const auto& [name, type] : table) {
            if (std::strcmp(child.name(), name) == 0) {
                variable.type = type;
                typeNode = child;
                return true;
            }
        }
    }
    return false;
}

bool ReadVariable(const pugi::xml_node& node, std::size_t position, FmuVariable& variable, std::string& error)
{
    // The position counts from 1, as the indices in the XML do. It identifies a variable that has
    // no name; the later messages can use the name.
    const std::string where = "ScalarVariable " + std::to_string(position);
    variable.name = node.attribute("name").value();
    if (variable.name.empty()) {
        error = where + " has no name";
        return false;
    }
    const std::optional<double> reference = NumberAttribute(node, "valueReference");
    // The bounds are tested before the cast, since converting a double outside unsigned's range is
    // undefined. A double holds each 32-bit integer exactly, so nothing is lost on the way.
    if (!reference || *reference < 0 || *reference > 4294967295.0) {
        error = "the variable '" + variable.name + "' has no valid valueReference";
        return false;
    }
    variable.valueReference = static_cast<unsigned>(*reference);
    variable.description = node.attribute("description").value();
    const std::optional<FmuCausality> causality = CausalityOf(node.attribute("causality").value());
    if (!causality) {
        error = "the variable '" + variable.name + "' has the unknown causality '" +
                node.attribute("causality").value() + "'";
        return false;
    }
    variable.causality = *causality;
    variable.variability = node.attribute("variability").value();
    variable.initial = node.attribute("initial").value();
    pugi::xml_node typeNode;
    if (!ReadType(node, variable, typeNode)) {
        error = "the variable '" + variable.name + "' has no type element";
        return false;
    }
    variable.start = StartValue(typeNode, variable.type);
    if (variable.type == FmuVariableType::Real) {
        // This is the 1-based position of the state variable. It cannot be checked yet, because
        // the state may stand further down in the document; ReadDerivatives checks it for the
        // derivatives that the model structure lists.
        if (const std::optional<double> of = NumberAttribute(typeNode, "derivative")) {
            variable.derivativeOf = static_cast<int>(*of);
        }
    }
    return true;
}

FmuInterface ReadInterface(const pugi::xml_node& node)
{
    FmuInterface kind;
    // An absent element gives a null node, and the result then keeps its defaults.
    // ReadFmuDescription goes by the offered flag to tell the two cases apart.
    if (!node) {
        return kind;
    }
    kind.offered = true;
    kind.modelIdentifier = node.attribute("modelIdentifier").value();
    kind.canGetAndSetFMUstate = BooleanAttribute(node, "canGetAndSetFMUstate");
    kind.canBeInstantiatedOnlyOncePerProcess = BooleanAttribute(node, "canBeInstantiatedOnlyOncePerProcess");
    kind.needsExecutionTool = BooleanAttribute(node, "needsExecutionTool");
    kind.completedIntegratorStepNotNeeded = BooleanAttribute(node, "completedIntegratorStepNotNeeded");
    kind.canHandleVariableCommunicationStepSize = BooleanAttribute(node, "canHandleVariableCommunicationStepSize");
    return kind;
}

// The identifier becomes part of the library's file name, so only letters, digits and underscores
// pass; a slash or a dot could lead to another path. The cast below is needed because isalnum is
// undefined for negative values.
bool IsIdentifier(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

// Establishes what StateIndices relies on without checking again: each stored index lies in 1 to
// count and leads to a Real variable whose derivativeOf also lies in that range and names a Real
// variable. A missing ModelStructure or Derivatives element gives an empty loop, hence no states.
bool ReadDerivatives(const pugi::xml_node& root, FmuDescription& description, std::string& error)
{
    const int count = static_cast<int>(description.variables.size());
    for (const pugi::xml_node& unknown : root.child("ModelStructure").child("Derivatives").children("Unknown")) {
        const std::optional<double> index = NumberAttribute(unknown, "index");
        if (!index || *index < 1 || *index > count) {
            error = "ModelStructure/Derivatives names the variable index '" +
                    std::string(unknown.attribute("index").value()) + "', which does not exist";
            return false;
        }
        const FmuVariable& derivative = description.variables[static_cast<std::size_t>(*index) - 1];
        // The order of these tests matters: derivativeOf must be known to lie in range before it
        // is used as an index in the last one.
        if (derivative.type != FmuVariableType::Real || derivative.derivativeOf < 1 ||
            derivative.derivativeOf > count ||
            description.variables[static_cast<std::size_t>(derivative.derivativeOf) - 1].type !=
                FmuVariableType::Real) {
            error = "the derivative '" + derivative.name + "' names no Real state variable";
            return false;
        }
        description.derivatives.push_back(static_cast<int>(*index));
    }
    return true;
}

} // namespace

// Goes from each derivative to its state and from 1-based to 0-based positions. If the list holds
// 2 and the second variable has derivativeOf 1, the result holds 0. The order is that of the
// derivatives, so entry i of both lists belongs together.
std::vector<std::size_t> FmuDescription::StateIndices() const
{
    std::vector<std::size_t> indices;
    for (int derivative : derivatives) {
        indices.push_back(static_cast<std::size_t>(variables[static_cast<std::size_t>(derivative) - 1].derivativeOf) - 1);
    }
    return indices;
}

std::optional<FmuDescription> ReadFmuDescription(const std::string& xmlText, std::string& error)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xmlText.data(), xmlText.size());
    if (!parsed) {
        error = "modelDescription.xml is not well-formed XML (" + std::string(parsed.description()) +
                " at offset " + std::to_string(parsed.offset) + ")";
        return std::nullopt;
    }
    const pugi::xml_node root = document.child("fmiModelDescription");
    if (!root) {
        error = "modelDescription.xml has no fmiModelDescription element";
        return std::nullopt;
    }
    FmuDescription description;
    description.fmiVersion = root.attribute("fmiVersion").value();
    // Tested before the rest is read, so that an FMU of another version is refused for its version
    // and not for some element that differs there.
    if (description.fmiVersion != "2.0") {
        error = "the FMU is for FMI version '" + description.fmiVersion + "'; only FMI 2.0 is supported";
        return std::nullopt;
    }
    description.modelName = root.attribute("modelName").value();
    description.guid = root.attribute("guid").value();
    description.description = root.attribute("description").value();
    description.generationTool = root.attribute("generationTool").value();
    // A missing count means no event indicators; a negative one is refused below.
    description.eventIndicatorCount = static_cast<int>(NumberAttribute(root, "numberOfEventIndicators").value_or(0.0));
    if (description.eventIndicatorCount < 0) {
        error = "numberOfEventIndicators is negative";
        return std::nullopt;
    }
    description.modelExchange = ReadInterface(root.child("ModelExchange"));
    description.coSimulation = ReadInterface(root.child("CoSimulation"));
    if (!description.modelExchange.offered && !description.coSimulation.offered) {
        error = "the FMU offers neither model exchange nor co-simulation";
        return std::nullopt;
    }
    for (const FmuInterface* kind : {&description.modelExchange, &description.coSimulation}) {
        // An interface that is not offered has no identifier to check, so it is skipped.
        if (kind->offered && !IsIdentifier(kind->modelIdentifier)) {
            error = "the modelIdentifier '" + kind->modelIdentifier + "' is not a valid identifier";
            return std::nullopt;
        }
    }
    std::size_t position = 0;
    for (const pugi::xml_node& node : root.child("ModelVariables").children("ScalarVariable")) {
        FmuVariable variable;
        if (!ReadVariable(node, ++position, variable, error)) {
            return std::nullopt;
        }
        description.variables.push_back(std::move(variable));
    }
    // Must follow the loop above, since it looks up variables by position and checks against their
    // final number.
    if (!ReadDerivatives(root, description, error)) {
        return std::nullopt;
    }
    // Without this element the node is null and the four values stay empty, which is not an error.
    const pugi::xml_node experiment = root.child("DefaultExperiment");
    description.startTime = NumberAttribute(experiment, "startTime");
    description.stopTime = NumberAttribute(experiment, "stopTime");
    description.tolerance = NumberAttribute(experiment, "tolerance");
    description.stepSize = NumberAttribute(experiment, "stepSize");
    return description;
}

} // namespace kinovo
