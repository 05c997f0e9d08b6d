#pragma once
// The drawing interface that calls GL and GLU in the context that is current.

#include "render/SGLInterface.h"

#include <cstdint>
#include <unordered_map>

class SGLImmediate : public SGLInterface {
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

    // For a context that draws only rows [first, first + count) of its viewport (the
    // rest is cut by the scissor): meshes that land wholly outside them are not drawn at
    // all. Takes the projection and viewport in force now; DrawAllRows ends it.
    void KeepToRows(int first, int count);
    void DrawAllRows() { rowsKept = false; }

private:
    // Whether the mesh, under the current model-view matrix, surely misses the rows kept.
    bool OutsideKeptRows(const SShapeMesh& mesh);

    struct Box {
        GLfloat low[3];
        GLfloat high[3];
    };
    std::unordered_map<std::uint64_t, GLuint> meshLists;  // of the context this draws in
    std::unordered_map<std::uint64_t, Box> meshBoxes;
    bool rowsKept = false;
    double firstRow = 0;
    double endRow = 0;
    GLfloat projection[16] = {};
    GLint viewport[4] = {};
};
