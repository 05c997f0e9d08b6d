/*
 * Each call arrives through a virtual method of SGLInterface and leaves at once through the
 * reference in target, with the same arguments and, where there is one, the target's result.
 * Nothing is remembered between calls, so rules of order, such as Begin before End, are those of
 * the target. A derived class overrides the calls it wants to change, as SGLCachedShapes does with
 * Cylinder, Disk and Sphere, and inherits the rest.
 */
#pragma once
// A drawing interface that passes every call on to another one; the base of interfaces
// that change only a few calls.

#include "render/SGLInterface.h"

// Every pure virtual call of SGLInterface has to be forwarded here: one added there and left out
// here makes this class abstract, and with it the derived classes that do not override the call
// themselves.
class SGLForwarder : public SGLInterface {
public:
    // Only a reference is stored, so the target must outlive the forwarder, which never deletes
    // it.
    explicit SGLForwarder(SGLInterface& target) : target(target) {}

    void Enable(GLenum capability) override { target.Enable(capability); }
    void Disable(GLenum capability) override { target.Disable(capability); }
    void MultMatrixf(const GLfloat* matrix) override { target.MultMatrixf(matrix); }
    void PushMatrix() override { target.PushMatrix(); }
    void PopMatrix() override { target.PopMatrix(); }
    void Color3f(GLfloat red, GLfloat green, GLfloat blue) override { target.Color3f(red, green, blue); }
    void Begin(GLenum mode) override { target.Begin(mode); }
    void End() override { target.End(); }
    void Normal3f(GLfloat x, GLfloat y, GLfloat z) override { target.Normal3f(x, y, z); }
    void Vertex3f(GLfloat x, GLfloat y, GLfloat z) override { target.Vertex3f(x, y, z); }
    void Translatef(GLfloat x, GLfloat y, GLfloat z) override { target.Translatef(x, y, z); }
    void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) override { target.Rotatef(angle, x, y, z); }
    // The handle is the target's own, so it has to come back to the same target in Cylinder, Disk,
    // Sphere and DeleteQuadric.
    Quadric NewQuadric() override { return target.NewQuadric(); }
    void DeleteQuadric(Quadric quadric) override { target.DeleteQuadric(quadric); }
    void Cylinder(Quadric quadric, double baseRadius, double topRadius, double height, int slices,
                  int stacks) override
    {
        target.Cylinder(quadric, baseRadius, topRadius, height, slices, stacks);
    }
    void Disk(Quadric quadric, double innerRadius, double outerRadius, int slices, int loops) override
    {
        target.Disk(quadric, innerRadius, outerRadius, slices, loops);
    }
    void Sphere(Quadric quadric, double radius, int slices, int stacks) override
    {
        target.Sphere(quadric, radius, slices, stacks);
    }
    void Scalef(GLfloat x, GLfloat y, GLfloat z) override { target.Scalef(x, y, z); }
    // GL objects made for the mesh stay with the target, which is why ReleaseMeshes has to be
    // passed on as well.
    void DrawMesh(const SShapeMesh& mesh) override { target.DrawMesh(mesh); }
    void ReleaseMeshes() override { target.ReleaseMeshes(); }
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) override { target.Viewport(x, y, width, height); }
    void MatrixMode(GLenum mode) override { target.MatrixMode(mode); }
    void LoadIdentity() override { target.LoadIdentity(); }
    void Perspective(double fieldOfView, double aspect, double nearPlane, double farPlane) override
    {
        target.Perspective(fieldOfView, aspect, nearPlane, farPlane);
    }
    void LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ, double upX,
                double upY, double upZ) override
    {
        target.LookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
    }
    void BlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override
    {
        target.BlendColor(red, green, blue, alpha);
    }
    void BlendFunc(GLenum source, GLenum destination) override { target.BlendFunc(source, destination); }
    void ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override
    {
        target.ClearColor(red, green, blue, alpha);
    }
    void ClearDepth(double depth) override { target.ClearDepth(depth); }
    void Clear(GLbitfield mask) override { target.Clear(mask); }
    void DepthFunc(GLenum function) override { target.DepthFunc(function); }
    void ShadeModel(GLenum mode) override { target.ShadeModel(mode); }
    void ColorMaterial(GLenum face, GLenum mode) override { target.ColorMaterial(face, mode); }
    void Lightfv(GLenum light, GLenum name, const GLfloat* values) override { target.Lightfv(light, name, values); }
    void PolygonMode(GLenum face, GLenum mode) override { target.PolygonMode(face, mode); }
    // List names are the target's, so NewList, CallList and DeleteLists must reach the target that
    // gave them out.
    GLuint GenLists(GLsizei range) override { return target.GenLists(range); }
    void NewList(GLuint list, GLenum mode) override { target.NewList(list, mode); }
    void EndList() override { target.EndList(); }
    void CallList(GLuint list) override { target.CallList(list); }
    void DeleteLists(GLuint list, GLsizei range) override { target.DeleteLists(list, range); }

protected:
    // Protected, so that an override can call the target directly without passing through its own
    // overrides again.
    SGLInterface& target;
};
