/*
 * Walks the bodies of a module and their shapes and gathers pointers to the numbers they hold into
 * one flat list. CollectNumbers owns the vector and lends it to a Collector; Bodies drives the
 * walk, and the other methods pass what they find down to Add, the one place that appends. The
 * pointers are borrowed and usable only while the owner of the numbers lives. An expression is
 * listed as itself, without the variables it is bound to.
 */
#include "geometry/ModelNumbers.h"

#include "geometry/SBody.h"
#include "geometry/SModule.h"
#include "geometry/SShape.h"

namespace kinovo {
namespace {

class Collector {
public:
    explicit Collector(std::vector<SNumber*>& numbers) : numbers(numbers) {}

    // Iterative, so that a deep tree needs no deep stack.
    void Bodies(const SModule& module)
    {
        // Pushing in reverse makes the pops come out in list order. With bodies A and B, and C
        // inside A, the stack holds B A, then B C, then B, so the visits run A, C, B.
        std::vector<const SBody*> pending;
        for (auto it = module.bodies.rbegin(); it != module.bodies.rend(); ++it)
            pending.push_back(it->get());
        while (!pending.empty()) {
            const SBody* body = pending.back();
            pending.pop_back();
            Body(*body);
            for (auto it = body->children.rbegin(); it != body->children.rend(); ++it)
                pending.push_back(it->get());
        }
    }

private:
    void Body(const SBody& body)
    {
        Triplet(body.position.get());
        Matrix(body.orientation.get());
        Add(body.axisLength);
        for (const auto& component : body.components)
            for (const auto& shape : component->shapes)
                Shape(*shape);
        for (const auto& shape : body.shapes)
            Shape(*shape);
    }

    void Shape(const SShape& shape)
    {
        Triplet(shape.position.get());
        Matrix(shape.orientation.get());
        Triplet(shape.color.get());
        // The numbers common to all shapes are in the list by now; a shape of none of these types
        // adds nothing more.
        if (const auto* sphere = dynamic_cast<const SSphere*>(&shape)) {
            Add(sphere->radius);
        } else if (const auto* cylinder = dynamic_cast<const SCylinder*>(&shape)) {
            Add(cylinder->radius);
            Add(cylinder->length);
        } else if (const auto* block = dynamic_cast<const SBlock*>(&shape)) {
            Add(block->xlength);
            Add(block->ylength);
            Add(block->zlength);
        } else if (const auto* xof = dynamic_cast<const SXof*>(&shape)) {
            Triplet(xof->scale.get());
        }
    }

    void Triplet(const STriplet* triplet)
    {
        if (triplet)
            for (int i = 0; i < 3; ++i)
                Add(triplet->Component(i));
    }

    void Matrix(const SMatrix3x3* matrix)
    {
        if (matrix)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    Add(matrix->Element(i, j));
    }

    void Add(SNumber* number)
    {
        // An absent number leaves no gap, so the index of a number depends on what is present
        // before it.
        if (number)
            numbers.push_back(number);
    }

    std::vector<SNumber*>& numbers;
};

} // namespace

std::vector<SNumber*> CollectNumbers(const SModule& module)
{
    std::vector<SNumber*> numbers;
    Collector(numbers).Bodies(module);
    return numbers;
}

} // namespace kinovo
