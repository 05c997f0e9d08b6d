/*
 * Turns each drawing call into a name and a line of arguments, which it hands to Add; no GL or GLU
 * function is called, so no context is needed. Numbers go through Number and GL constants through
 * GLConstantName, so that equal drawings give equal text. Calls that must return something,
 * NewQuadric and GenLists, make up their results from counters, which keeps handles and list names
 * repeatable from run to run. Count then searches the recorded calls by their beginning.
 */
#include "render/SGLRecorder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

// %g keeps six significant digits, which hides the rounding of a float widened to double: 0.1f is
// written 0.1. Values that differ only beyond the sixth digit read the same. The longest result
// fits the 32 characters easily.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Puts one space between parts, so q1, 0.5 and 8 become "q1 0.5 8".
std::string Join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

} // namespace

// Searches the table by value and falls back to the decimal number for a constant that is not in
// it: GL_BLEND comes out as 3042. Add a constant to the table to have it written by name, and
// expect texts that hold its number to change.
std::string GLConstantName(GLenum value)
{
    static const std::pair<GLenum, const char*> names[] = {
        {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
        {GL_CULL_FACE, "GL_CULL_FACE"},
        {GL_COLOR_MATERIAL, "GL_COLOR_MATERIAL"},
        {GL_LIGHTING, "GL_LIGHTING"},
        {GL_LIGHT0, "GL_LIGHT0"},
        {GL_NORMALIZE, "GL_NORMALIZE"},
        {GL_QUADS, "GL_QUADS"},
        {GL_TRIANGLES, "GL_TRIANGLES"},
        {GL_PROJECTION, "GL_PROJECTION"},
        {GL_MODELVIEW, "GL_MODELVIEW"},
        {GL_LEQUAL, "GL_LEQUAL"},
        {GL_SMOOTH, "GL_SMOOTH"},
        {GL_FRONT, "GL_FRONT"},
        {GL_AMBIENT_AND_DIFFUSE, "GL_AMBIENT_AND_DIFFUSE"},
        {GL_POSITION, "GL_POSITION"},
        {GL_POINT, "GL_POINT"},
        {GL_LINE, "GL_LINE"},
        {GL_FILL, "GL_FILL"},
        {GL_COMPILE, "GL_COMPILE"},
    };
    for (const auto& [constant, name] : names) {
        if (constant == value) {
            return name;
        }
    }
    return Number(value);
}

// Joins the numbers with single spaces and passes them to the overload that takes finished text.
void SGLRecorder::Add(const std::string& name, std::initializer_list<double> numbers)
{
    std::string arguments;
    for (double number : numbers) {
        arguments += (arguments.empty() ? "" : " ") + Number(number);
    }
    Add(name, arguments);
}

// The handle is a running number stored in a pointer, so it is turned back into an integer and
// never dereferenced.
std::string SGLRecorder::QuadricName(Quadric quadric) const
{
    const auto made = static_cast<std::uintptr_t>(reinterpret_cast<std::intptr_t>(quadric));
    return "q" + std::to_string(made);
}

// Finding the prefix at position 0 means the text starts with it. A short prefix takes in longer
// names too: "Clear" also matches text that starts with "ClearColor" or "ClearDepth", and an empty
// prefix matches all calls.
int SGLRecorder::Count(const std::string& prefix) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

void SGLRecorder::Enable(GLenum capability) { Add("Enable", GLConstantName(capability)); }
void SGLRecorder::Disable(GLenum capability) { Add("Disable", GLConstantName(capability)); }

// Reads sixteen floats in memory order, which for GL is column by column, so a translation stands
// in the 13th to 15th numbers.
void SGLRecorder::MultMatrixf(const GLfloat* matrix)
{
    std::string arguments;
    for (int i = 0; i < 16; ++i) {
        arguments += (i ? " " : "") + Number(matrix[i]);
    }
    Add("MultMatrixf", arguments);
}

void SGLRecorder::PushMatrix() { Add("PushMatrix", ""); }
void SGLRecorder::PopMatrix() { Add("PopMatrix", ""); }
void SGLRecorder::Color3f(GLfloat red, GLfloat green, GLfloat blue) { Add("Color3f", {red, green, blue}); }
void SGLRecorder::Begin(GLenum mode) { Add("Begin", GLConstantName(mode)); }
void SGLRecorder::End() { Add("End", ""); }
void SGLRecorder::Normal3f(GLfloat x, GLfloat y, GLfloat z) { Add("Normal3f", {x, y, z}); }
void SGLRecorder::Vertex3f(GLfloat x, GLfloat y, GLfloat z) { Add("Vertex3f", {x, y, z}); }
void SGLRecorder::Translatef(GLfloat x, GLfloat y, GLfloat z) { Add("Translatef", {x, y, z}); }
void SGLRecorder::Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { Add("Rotatef", {angle, x, y, z}); }

// Counts up before making the handle, so from a count of 0 the first one is 1, written q1, and not
// null. Numbers are not reused after DeleteQuadric, so each name stands for one quadric throughout
// the recording.
SGLInterface::Quadric SGLRecorder::NewQuadric()
{
    ++quadricsMade;
    ++liveQuadrics;
    auto quadric = reinterpret_cast<Quadric>(static_cast<std::intptr_t>(quadricsMade));
    Add("NewQuadric", QuadricName(quadric));
    return quadric;
}

void SGLRecorder::DeleteQuadric(Quadric quadric)
{
    // Only the balance is kept: when each quadric made has been deleted once, liveQuadrics is back
    // where it started.
    --liveQuadrics;
    Add("DeleteQuadric", QuadricName(quadric));
}

void SGLRecorder::Cylinder(Quadric quadric, double baseRadius, double topRadius, double height, int slices, int stacks)
{
    // The quadric's name is text, so the arguments are joined here rather than by the overload for
    // numbers.
    Add("Cylinder", Join({QuadricName(quadric), Number(baseRadius), Number(topRadius), Number(height),
                          Number(slices), Number(stacks)}));
}

void SGLRecorder::Disk(Quadric quadric, double innerRadius, double outerRadius, int slices, int loops)
{
    Add("Disk", Join({QuadricName(quadric), Number(innerRadius), Number(outerRadius), Number(slices), Number(loops)}));
}

void SGLRecorder::Sphere(Quadric quadric, double radius, int slices, int stacks)
{
    Add("Sphere", Join({QuadricName(quadric), Number(radius), Number(slices), Number(stacks)}));
}

void SGLRecorder::Scalef(GLfloat x, GLfloat y, GLfloat z) { Add("Scalef", {x, y, z}); }

// Three indices make a triangle, so 24 vertices with 36 indices give "24 12". The id is not
// written, and two meshes with equal counts read alike.
void SGLRecorder::DrawMesh(const SShapeMesh& mesh)
{
    // A mesh is named by its sizes: vertices and triangles.
    Add("DrawMesh", {static_cast<double>(mesh.VertexCount()), static_cast<double>(mesh.indices.size() / 3)});
}

void SGLRecorder::ReleaseMeshes() { Add("ReleaseMeshes", ""); }

void SGLRecorder::Viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // The casts are needed because a braced list of double does not accept an int variable, which
    // would be a narrowing conversion; the float arguments of other calls widen without one.
    Add("Viewport", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                     static_cast<double>(height)});
}

void SGLRecorder::MatrixMode(GLenum mode) { Add("MatrixMode", GLConstantName(mode)); }
void SGLRecorder::LoadIdentity() { Add("LoadIdentity", ""); }

void SGLRecorder::Perspective(double fieldOfView, double aspect, double nearPlane, double farPlane)
{
    Add("Perspective", {fieldOfView, aspect, nearPlane, farPlane});
}

void SGLRecorder::LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
                         double upX, double upY, double upZ)
{
    Add("LookAt", {eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ});
}

void SGLRecorder::BlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    Add("BlendColor", {red, green, blue, alpha});
}

void SGLRecorder::BlendFunc(GLenum source, GLenum destination)
{
    // Blend factors are not in the name table, so they appear as numbers: GL_SRC_ALPHA is written
    // 770.
    Add("BlendFunc", GLConstantName(source) + " " + GLConstantName(destination));
}

void SGLRecorder::ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    Add("ClearColor", {red, green, blue, alpha});
}

void SGLRecorder::ClearDepth(double depth) { Add("ClearDepth", {depth}); }

// Names the colour and depth bits in this fixed order, joined by a bar, however the caller
// combined them; a mask with neither gives empty arguments.
void SGLRecorder::Clear(GLbitfield mask)
{
    std::string bits;
    if (mask & GL_COLOR_BUFFER_BIT) {
        bits += "GL_COLOR_BUFFER_BIT";
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        bits += bits.empty() ? "GL_DEPTH_BUFFER_BIT" : "|GL_DEPTH_BUFFER_BIT";
    }
    Add("Clear", bits);
}

void SGLRecorder::DepthFunc(GLenum function) { Add("DepthFunc", GLConstantName(function)); }
void SGLRecorder::ShadeModel(GLenum mode) { Add("ShadeModel", GLConstantName(mode)); }

void SGLRecorder::ColorMaterial(GLenum face, GLenum mode)
{
    Add("ColorMaterial", GLConstantName(face) + " " + GLConstantName(mode));
}

// Reads four values whatever the parameter's name, so the caller must pass an array of at least
// four, even for a parameter that GL reads as a single number.
void SGLRecorder::Lightfv(GLenum light, GLenum name, const GLfloat* values)
{
    Add("Lightfv", Join({GLConstantName(light), GLConstantName(name), Number(values[0]), Number(values[1]),
                         Number(values[2]), Number(values[3])}));
}

void SGLRecorder::PolygonMode(GLenum face, GLenum mode)
{
    Add("PolygonMode", GLConstantName(face) + " " + GLConstantName(mode));
}

// Hands out consecutive names as GL does: with nextList at 1, a range of 3 returns 1 and leaves 4
// for the next request. The text holds the range, while the names show up in NewList and CallList.
GLuint SGLRecorder::GenLists(GLsizei range)
{
    const GLuint first = nextList;
    nextList += static_cast<GLuint>(range);
    Add("GenLists", {static_cast<double>(range)});
    return first;
}

void SGLRecorder::NewList(GLuint list, GLenum mode) { Add("NewList", Number(list) + " " + GLConstantName(mode)); }
void SGLRecorder::EndList() { Add("EndList", ""); }
void SGLRecorder::CallList(GLuint list) { Add("CallList", {static_cast<double>(list)}); }

// Only writes the call down; nextList does not go back, so names are not handed out twice.
void SGLRecorder::DeleteLists(GLuint list, GLsizei range)
{
    Add("DeleteLists", {static_cast<double>(list), static_cast<double>(range)});
}
