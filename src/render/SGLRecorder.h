#pragma once
// A drawing interface that writes every call down as one line of text, for instance
// "Color3f(1 0 0)" or "Sphere(q1 0.5 19 19)": numbers in the shortest "%g" form, GL
// constants by name, quadrics numbered in the order they were made.

#include "render/SGLInterface.h"

#include <string>
#include <vector>

class SGLRecorder : public SGLInterface {
public:
    void Enable(GLenum capability) override;
    void Disable(GLenum capability) override;
    void MultMatrixf(const GLfloat* matrix) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void Color3f(GLfloat red, GLfloat green, GLfloat blue) override;
    void Begin(GLenum mode) override;
    void End() override;
    void Normal3f(GLfloat x, GLfloat y, GLfloat z) override;
    void Vertex3f(GLfloat x, GLfloat y, GLfloat z) override;
    void Translatef(GLfloat x, GLfloat y, GLfloat z) override;
    void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) override;
    Quadric NewQuadric() override;
    void DeleteQuadric(Quadric quadric) override;
    void Cylinder(Quadric quadric, double baseRadius, double topRadius, double height, int slices,
                  int stacks) override;
    void Disk(Quadric quadric, double innerRadius, double outerRadius, int slices, int loops) override;
    void Sphere(Quadric quadric, double radius, int slices, int stacks) override;
    void Scalef(GLfloat x, GLfloat y, GLfloat z) override;
    void DrawMesh(const SShapeMesh& mesh) override;
    void ReleaseMeshes() override;
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) override;
    void MatrixMode(GLenum mode) override;
    void LoadIdentity() override;
    void Perspective(double fieldOfView, double aspect, double nearPlane, double farPlane) override;
    void LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ, double upX,
                double upY, double upZ) override;
    void ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override;
    void BlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) override;
    void BlendFunc(GLenum source, GLenum destination) override;
    void ClearDepth(double depth) override;
    void Clear(GLbitfield mask) override;
    void DepthFunc(GLenum function) override;
    void ShadeModel(GLenum mode) override;
    void ColorMaterial(GLenum face, GLenum mode) override;
    void Lightfv(GLenum light, GLenum name, const GLfloat* values) override;
    void PolygonMode(GLenum face, GLenum mode) override;
    GLuint GenLists(GLsizei range) override;
    void NewList(GLuint list, GLenum mode) override;
    void EndList() override;
    void CallList(GLuint list) override;
    void DeleteLists(GLuint list, GLsizei range) override;

    // Every call so far, in order.
    std::vector<std::string> calls;
    // Quadrics made and not yet deleted.
    int liveQuadrics = 0;

    // How many recorded calls begin with `prefix` (for example "Sphere(").
    int Count(const std::string& prefix) const;
    void Forget() { calls.clear(); }

private:
    void Add(const std::string& name, std::initializer_list<double> numbers);
    void Add(const std::string& name, const std::string& arguments) { calls.push_back(name + "(" + arguments + ")"); }
    std::string QuadricName(Quadric quadric) const;

    GLuint nextList = 1;
    int quadricsMade = 0;
};

// The name of a GL constant the drawing uses ("GL_QUADS"), or its number.
std::string GLConstantName(GLenum value);
