#pragma once
// A drawable of the scene. It refers to the model's live values (never copies them), so
// the next draw after a frame change shows the new pose without a rebuild.

#include "render/SGLInterface.h"
#include "render/SceneBounds.h"

#include <memory>
#include <vector>

class SMatrix3x3;
class STriplet;

class GLObject {
public:
    // Either may be null: no rotation, no translation.
    GLObject(const SMatrix3x3* orientation, const STriplet* position);
    virtual ~GLObject();
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    // Multiplies the current matrix by the drawable's frame, draws the primitive, then
    // each child inside its own push and pop. The frame stays on the caller's stack.
    void draw(SGLInterface& gl, float quality) const;
    virtual void drawSelf(SGLInterface& gl, float quality) const = 0;
    // What drawing it costs, in drawables of the primitive shapes: more for large meshes.
    virtual int DrawingWeight() const { return 1; }
    // The box `drawSelf` draws in, in the drawable's own frame at the values now; empty
    // for a drawable that draws nothing of its own.
    virtual SBounds LocalBounds() const { return {}; }

    // Takes ownership; returns the new number of children.
    int addChild(std::unique_ptr<GLObject> child);
    void clearChildren();
    const std::vector<std::unique_ptr<GLObject>>& Children() const { return children; }

    const SMatrix3x3* Orientation() const { return orientation; }
    const STriplet* Position() const { return position; }

private:
    std::vector<std::unique_ptr<GLObject>> children;  // the drawing order
    const SMatrix3x3* orientation;
    const STriplet* position;
};

// Slices or stacks of a curved primitive: the float product quality * base, truncated.
int TessellationCount(float quality, int base);
