/*
 * Answers questions about bodies by walking the module's tree depth first. WalkModule starts
 * WalkBodies at each top body; it composes world frames on the way down and passes each body but
 * the module body to a visitor, whose result decides whether the walk goes on. No pose is cached,
 * so each call reads the module as it is then.
 */
#include "geometry/BodyLookup.h"

#include "geometry/SBody.h"
#include "geometry/SModule.h"

namespace kinovo {
namespace {

bool IsModuleBody(const SBody& body)
{
    return body.fullName == SModule::kModuleBodyName;
}

// Walks the bodies below `body` with their world frames; `visit` returns true to stop.
template <typename Visit>
bool WalkBodies(const SBody& body, const Pose& parent, Visit& visit)
{
    const Pose frame = parent.Then(Pose::Of(body));
    // The module body is hidden from the visitor, but its frame still counts and its children are
    // still walked.
    if (!IsModuleBody(body) && visit(body, frame)) {
        return true;
    }
    for (const auto& child : body.children) {
        if (WalkBodies(*child, frame, visit)) {
            return true;
        }
    }
    return false;
}

template <typename Visit>
void WalkModule(const SModule& module, Visit visit)
{
    for (const auto& body : module.bodies) {
        if (WalkBodies(*body, Pose{}, visit)) {
            return;
        }
    }
}

} // namespace

const SBody* FindBody(const SModule& module, std::string_view fullName)
{
    const SBody* found = nullptr;
    WalkModule(module, [&](const SBody& body, const Pose&) {
        if (body.fullName == fullName) {
            found = &body;
        }
        // Stopping at the first match means that the earlier of two bodies with one name wins.
        return found != nullptr;
    });
    return found;
}

std::vector<std::string> BodyNames(const SModule& module)
{
    std::vector<std::string> names;
    WalkModule(module, [&](const SBody& body, const Pose&) {
        names.push_back(body.fullName);
        return false;
    });
    return names;
}

bool BodyOrigin(const SModule& module, std::string_view fullName, Vector3& origin)
{
    bool found = false;
    WalkModule(module, [&](const SBody& body, const Pose& frame) {
        if (body.fullName == fullName) {
            origin = frame.translation;
            found = true;
        }
        return found;
    });
    return found;
}

} // namespace kinovo
