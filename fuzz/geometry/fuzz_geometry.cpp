// Parses arbitrary bytes as a geometry file against a handler with a few registered
// variables (some with dotted names, as bodies' parameter lists need them). On success
// the module is completed and every number read once, and every object describes itself.

#include "geometry/ModelNumbers.h"
#include "geometry/SBody.h"
#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SParser.h"
#include "geometry/SShape.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Walks the body tree with its own stack of pending bodies rather than by recursion, so deep
// nesting in the input adds no call frames here.
void DescribeAll(const SBody& root)
{
    // One buffer serves all the calls and is never read: only the running of Describe matters,
    // with the size passed as its limit.
    char text[64];
    std::vector<const SBody*> pending{&root};
    while (!pending.empty()) {
        const SBody* body = pending.back();
        pending.pop_back();
        body->Describe(text, sizeof text);
        body->position->Describe(text, sizeof text);
        body->orientation->Describe(text, sizeof text);
        for (const auto& shape : body->shapes) {
            shape->Describe(text, sizeof text);
            shape->color->Describe(text, sizeof text);
        }
        for (const auto& component : body->components) {
            component->Describe(text, sizeof text);
            for (const auto& shape : component->shapes)
                if (const auto* xof = dynamic_cast<const SXof*>(shape.get()))
                    xof->meshFile.Describe(text, sizeof text);
        }
        for (const auto& child : body->children)
            pending.push_back(child.get());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared first, so it is destroyed last, after the module that was parsed against it.
    SNumberHandler handler;
    const char* names[] = {"x", "y", "phi", "PI", "arm.phi", "top.a.x", "b.q", "b.c.d", "62181_MODULE_BODY_18126.p"};
    double value = 0.5;
    for (const char* name : names) {
        auto* number = new SAnimatedNumber(name);
        handler.Adopt(number);
        handler.Register(number);
        number->SetValue(value);
        // The nine variables get 0.5, 0.25, 0 and so on down to -1.5, so positive, zero and
        // negative values all occur.
        value -= 0.25;
    }

    // The length is passed along, so a zero byte in the data does not end the text early.
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    SParser parser(stream, "fuzz.geo");
    std::unique_ptr<SModule> module;
    // Rejected input is a normal outcome, not a failure of the test.
    if (parser.Parse(module, handler) != 0)
        return 0;
    module->Complete(handler);
    double sum = 0;
    for (const SNumber* number : kinovo::CollectNumbers(*module))
        sum += number->Value();
    for (const auto& body : module->bodies)
        DescribeAll(*body);
    // The volatile write uses the sum, so the compiler cannot drop the additions as dead code.
    volatile double sink = sum;
    (void)sink;
    return 0;
}
