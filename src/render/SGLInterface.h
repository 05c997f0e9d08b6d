#pragma once
// The one door through which the scene, the camera and the views issue GL and GLU calls.
// SGLImmediate passes them to the context that is current; SGLRecorder writes them down,
// so that a drawing can be checked without a context.

#include "geometry/SShapeMesh.h"

#include <GL/gl.h>

class SGLInterface {
public:
    using Quadric = void*;

    virtual ~SGLInterface() = default;

    // The scene's calls.
    virtual void Enable(GLenum capability) = 0;
    virtual void Disable(GLenum capability) = 0;
    virtual void MultMatrixf(const GLfloat* matrix) = 0;
    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void Color3f(GLfloat red, GLfloat green, GLfloat blue) = 0;
    virtual void Begin(GLenum mode) = 0;
    virtual void End() = 0;
    virtual void Normal3f(GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void Vertex3f(GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void Translatef(GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual Quadric NewQuadric() = 0;
    virtual void DeleteQuadric(Quadric quadric) = 0;
    virtual void Cylinder(Quadric quadric, double baseRadius, double topRadius, double height, int slices,
                          int stacks) = 0;
    virtual void Disk(Quadric quadric, double innerRadius, double outerRadius, int slices, int loops) = 0;
    virtual void Sphere(Quadric quadric, double radius, int slices, int stacks) = 0;

    // The cached shapes (SGLCachedShapes): unit meshes drawn scaled. A context may keep GL
    // objects of the meshes it drew until ReleaseMeshes.
    virtual void Scalef(GLfloat x, GLfloat y, GLfloat z) = 0;
    virtual void DrawMesh(const SShapeMesh& mesh) = 0;
    virtual void ReleaseMeshes() = 0;

    // The views' calls.
    virtual void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) = 0;
    virtual void MatrixMode(GLenum mode) = 0;
    virtual void LoadIdentity() = 0;
    virtual void Perspective(double fieldOfView, double aspect, double nearPlane, double farPlane) = 0;
    virtual void LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
                        double upX, double upY, double upZ) = 0;
    virtual void ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) = 0;
    virtual void BlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) = 0;
    virtual void BlendFunc(GLenum source, GLenum destination) = 0;
    virtual void ClearDepth(double depth) = 0;
    virtual void Clear(GLbitfield mask) = 0;
    virtual void DepthFunc(GLenum function) = 0;
    virtual void ShadeModel(GLenum mode) = 0;
    virtual void ColorMaterial(GLenum face, GLenum mode) = 0;
    virtual void Lightfv(GLenum light, GLenum name, const GLfloat* values) = 0;
    virtual void PolygonMode(GLenum face, GLenum mode) = 0;
    virtual GLuint GenLists(GLsizei range) = 0;
    virtual void NewList(GLuint list, GLenum mode) = 0;
    virtual void EndList() = 0;
    virtual void CallList(GLuint list) = 0;
    virtual void DeleteLists(GLuint list, GLsizei range) = 0;
};
