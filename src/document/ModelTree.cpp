/*
 * Flattens a module, or the names an FMU offers, into a list of lines whose depths form the tree,
 * and turns a single line into text. TreeBuilder walks bodies, shapes and components depth first,
 * so a parent line comes before the lines under it. Module lines hold plain pointers into the
 * module and must not be used after it is gone. Number values are not stored in the lines: they
 * are read on each text call, so the same lines can show changing values.
 */
#include "document/ModelTree.h"

#include "document/NumberText.h"
#include "geometry/SBody.h"
#include "geometry/SExpression.h"
#include "geometry/SGeometry.h"
#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SMatrix3x3.h"
#include "geometry/SShape.h"
#include "simulation/SimulationFMU.h"
#include "geometry/STriplet.h"

#include <initializer_list>

namespace {

// Appends lines in call order. A line's parent is the nearest earlier line with a smaller depth,
// so the order of the calls matters as much as the depths.
class TreeBuilder {
public:
    std::vector<ModelTreeLine> lines;

    void Add(int depth, const char* label, const SObject* object)
    {
        lines.push_back({depth, label, object, {}});
    }

    void AddIfPresent(int depth, const char* label, const SObject* object)
    {
        if (object != nullptr) {
            Add(depth, label, object);
        }
    }

    // `depth` is the depth of the lines made directly under the parent line.
    void Body(const SBody& body, int depth)
    {
        int contentDepth = depth;
        // The module's own body gets no line and no Position or Orientation; its contents move up
        // to the depth of the body itself. Called with depth 1, a shape in it lands at depth 1,
        // directly under MODULE, while a shape in any other body lands at depth 2.
        if (body.fullName != SModule::kModuleBodyName) {
            Add(depth, "BODY", &body);
            AddIfPresent(depth + 1, "Position", body.position.get());
            AddIfPresent(depth + 1, "Orientation", body.orientation.get());
            contentDepth = depth + 1;
        }
        // Child bodies come before the body's own shapes, and components come last, with their
        // shapes one level below them.
        for (const auto& child : body.children) {
            Body(*child, contentDepth);
        }
        for (const auto& shape : body.shapes) {
            Shape(*shape, contentDepth);
        }
        for (const auto& component : body.components) {
            Add(contentDepth, "COMPONENT", component.get());
            for (const auto& shape : component->shapes) {
                Shape(*shape, contentDepth + 1);
            }
        }
    }

    void Shape(const SShape& shape, int depth)
    {
        const int values = depth + 1;
        // The concrete type decides the label and which dimensions are listed; the lines common to
        // all these shapes follow after the chain.
        if (const auto* sphere = dynamic_cast<const SSphere*>(&shape)) {
            Add(depth, "SPHERE", sphere);
            AddIfPresent(values, "Radius", sphere->radius);
        } else if (const auto* cylinder = dynamic_cast<const SCylinder*>(&shape)) {
            Add(depth, "CYLINDER", cylinder);
            AddIfPresent(values, "Radius", cylinder->radius);
            AddIfPresent(values, "Length", cylinder->length);
        } else if (const auto* block = dynamic_cast<const SBlock*>(&shape)) {
            Add(depth, "BLOCK", block);
            AddIfPresent(values, "XLength", block->xlength);
            AddIfPresent(values, "YLength", block->ylength);
            AddIfPresent(values, "ZLength", block->zlength);
        } else if (const auto* mesh = dynamic_cast<const SXof*>(&shape)) {
            Add(depth, "XOF", mesh);
            // The file name and the triangles are members of the mesh object itself, so they need
            // no null check, unlike the scale.
            Add(values, "Filename", &mesh->meshFile);
            AddIfPresent(values, "Scale", mesh->scale.get());
            Add(values, "Triangles", &mesh->triangles);
        } else {
            // A shape of another type gets no line at all, so its position, orientation and color
            // must not be added either: they would appear under the preceding line.
            return;
        }
        AddIfPresent(values, "Position", shape.position.get());
        AddIfPresent(values, "Orientation", shape.orientation.get());
        AddIfPresent(values, "Color", shape.color.get());
    }
};

// A number that can change: a variable, or an expression over at least one. A constant,
// or an expression of constants only (a "-1" in an orientation), cannot.
bool Varies(const SNumber* number)
{
    // A missing number counts as one that cannot change, so callers may pass null.
    if (number == nullptr || dynamic_cast<const SConstantNumber*>(number) != nullptr) {
        return false;
    }
    const auto* expression = dynamic_cast<const SExpression*>(number);
    // What is neither a constant nor an expression is taken as a variable.
    return expression == nullptr || !expression->BoundNumbers().empty();
}

std::string ValueOf(const SNumber* number, const std::string& format)
{
    return number == nullptr ? std::string() : kinovo::FormatWith(format, number->Value());
}

// "[a, b, c]" of three numbers.
std::string Bracketed(std::initializer_list<const SNumber*> numbers, const std::string& format)
{
    std::string text = "[";
    for (const SNumber* number : numbers) {
        // A text longer than the opening bracket already holds a number, so a comma has to come
        // first.
        text += (text.size() > 1 ? ", " : "") + ValueOf(number, format);
    }
    return text + "]";
}

} // namespace

std::vector<ModelTreeLine> ModelTreeLines(const SModule* module)
{
    TreeBuilder builder;
    if (module == nullptr) {
        return {};
    }
    builder.Add(0, "MODULE", module);
    for (const auto& body : module->bodies) {
        builder.Body(*body, 1);
    }
    return builder.lines;
}

std::vector<ModelTreeLine> SimulationTreeLines(const SSimulation* simulation)
{
    // The cast gives null both for a null simulation and for one that is not an FMU, so one test
    // covers both.
    const auto* fmu = dynamic_cast<const SSimulationFMU*>(simulation);
    if (fmu == nullptr) {
        return {};
    }
    std::vector<ModelTreeLine> lines;
    lines.push_back({0, "FMU", nullptr,
                     "\"" + fmu->Description().modelName + "\" (" +
                         (fmu->IsCoSimulation() ? "co-simulation" : "model exchange") + ")"});
    // Adds one line per name from index `first` on. With three names and first = 1, the lines are
    // for names 1 and 2; an empty list adds none.
    const auto add = [&](const char* label, const std::vector<std::string>& names, std::size_t first) {
        for (std::size_t i = first; i < names.size(); ++i) {
            const std::string own = fmu->OwnNameOf(names[i]);
            lines.push_back({1, label, nullptr, own == names[i] ? names[i] : names[i] + " (" + own + ")"});
        }
    };
    // The first entry of stateNames gets no STATE line; the other lists are shown from their first
    // entry.
    add("STATE", fmu->stateNames, 1);
    add("PARAMETER", fmu->paramNames, 0);
    add("INPUT", fmu->insigNames, 0);
    add("ANIMATION", fmu->animNames, 0);
    lines.push_back({1, "EVENTS", nullptr, std::to_string(const_cast<SSimulationFMU*>(fmu)->EventCount())});
    return lines;
}

std::string ModelTreeLineValues(const ModelTreeLine& line, const std::string& numberFormat)
{
    // A line without an object fails all three casts and falls through to the empty result at the
    // end.
    if (const auto* number = dynamic_cast<const SNumber*>(line.object)) {
        return Varies(number) ? ValueOf(number, numberFormat) : std::string();
    }
    if (const auto* triplet = dynamic_cast<const STriplet*>(line.object)) {
        const SNumber* a = triplet->Component(0);
        const SNumber* b = triplet->Component(1);
        const SNumber* c = triplet->Component(2);
        // One varying component is enough to show all three, constants included, so that the
        // bracket keeps its shape.
        return Varies(a) || Varies(b) || Varies(c) ? Bracketed({a, b, c}, numberFormat) : std::string();
    }
    if (const auto* matrix = dynamic_cast<const SMatrix3x3*>(line.object)) {
        bool varies = false;
        for (int i = 0; i < 9; ++i) {
            // Runs through the elements row by row: i = 5 is row 1, column 2.
            varies = varies || Varies(matrix->Element(i / 3, i % 3));
        }
        if (!varies) {
            return {};
        }
        std::string text = "[";
        for (int i = 0; i < 3; ++i) {
            // Rows are separated by a blank, while the numbers within a row are separated by
            // commas.
            text += (i == 0 ? "" : " ") +
                    Bracketed({matrix->Element(i, 0), matrix->Element(i, 1), matrix->Element(i, 2)}, numberFormat);
        }
        return text + "]";
    }
    return {};
}

std::string ModelTreeLineText(const ModelTreeLine& line, const std::string& numberFormat)
{
    // FMU lines carry their text ready-made and have neither a description nor values to add.
    if (line.object == nullptr && !line.text.empty()) {
        return line.label + " " + line.text;
    }
    char description[2048];
    // Terminated up front, so that a line with neither object nor text still appends a valid empty
    // string.
    description[0] = '\0';
    if (line.object != nullptr) {
        line.object->Describe(description, static_cast<int>(sizeof description));
    }
    std::string text = line.label + " " + description;
    if (const std::string values = ModelTreeLineValues(line, numberFormat); !values.empty()) {
        text += " = " + values;
    }
    return text;
}
