/*
 * Most calls go straight to the GL or GLU function of the same name and act on whichever context
 * is current. The work of its own lies in DrawMesh, which compiles a mesh into a display list at
 * its first drawing and afterwards only calls the list. While KeepToRows is in force, DrawMesh
 * first asks OutsideKeptRows whether the mesh can touch the wanted rows. Lists belong to one
 * context, so an object should serve a single context, and ReleaseMeshes must run while that
 * context is current.
 */
#include "render/SGLImmediate.h"

#include <algorithm>

#include <GL/glu.h>

namespace {

// The interface hands quadrics around as void*, so only handles made by this class's NewQuadric
// may come here; SGLRecorder's handles are mere numbers, not GLU objects.
GLUquadric* AsQuadric(SGLInterface::Quadric quadric)
{
    return static_cast<GLUquadric*>(quadric);
}

} // namespace

void SGLImmediate::Enable(GLenum capability) { glEnable(capability); }
void SGLImmediate::Disable(GLenum capability) { glDisable(capability); }
void SGLImmediate::MultMatrixf(const GLfloat* matrix) { glMultMatrixf(matrix); }
void SGLImmediate::PushMatrix() { glPushMatrix(); }
void SGLImmediate::PopMatrix() { glPopMatrix(); }
void SGLImmediate::Color3f(GLfloat red, GLfloat green, GLfloat blue) { glColor3f(red, green, blue); }
void SGLImmediate::Begin(GLenum mode) { glBegin(mode); }
void SGLImmediate::End() { glEnd(); }
void SGLImmediate::Normal3f(GLfloat x, GLfloat y, GLfloat z) { glNormal3f(x, y, z); }
void SGLImmediate::Vertex3f(GLfloat x, GLfloat y, GLfloat z) { glVertex3f(x, y, z); }
void SGLImmediate::Translatef(GLfloat x, GLfloat y, GLfloat z) { glTranslatef(x, y, z); }
void SGLImmediate::Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) { glRotatef(angle, x, y, z); }
// The caller owns the quadric and gives it back through DeleteQuadric; GLU returns null when
// memory runs out.
SGLInterface::Quadric SGLImmediate::NewQuadric() { return gluNewQuadric(); }
void SGLImmediate::DeleteQuadric(Quadric quadric) { gluDeleteQuadric(AsQuadric(quadric)); }

void SGLImmediate::Cylinder(Quadric quadric, double baseRadius, double topRadius, double height, int slices, int stacks)
{
    gluCylinder(AsQuadric(quadric), baseRadius, topRadius, height, slices, stacks);
}

void SGLImmediate::Disk(Quadric quadric, double innerRadius, double outerRadius, int slices, int loops)
{
    gluDisk(AsQuadric(quadric), innerRadius, outerRadius, slices, loops);
}

void SGLImmediate::Sphere(Quadric quadric, double radius, int slices, int stacks)
{
    gluSphere(AsQuadric(quadric), radius, slices, stacks);
}

void SGLImmediate::Scalef(GLfloat x, GLfloat y, GLfloat z) { glScalef(x, y, z); }

// Call it after the projection and viewport are set: both are copied here and not refreshed by a
// later Perspective or Viewport. The end row is exclusive: first 200 and count 100 keep rows 200
// to 299, with endRow 300.
void SGLImmediate::KeepToRows(int first, int count)
{
    rowsKept = true;
    firstRow = first;
    endRow = first + count;
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
}

// Projects the eight corners of the mesh's bounding box to window rows and compares their extremes
// with the kept rows. The box encloses the mesh, so the answer errs only towards drawing. It is in
// the mesh's own coordinates and found once per id, whatever the scale it is drawn at.
bool SGLImmediate::OutsideKeptRows(const SShapeMesh& mesh)
{
    auto box = meshBoxes.find(mesh.id);
    if (box == meshBoxes.end()) {
        Box made{{0, 0, 0}, {0, 0, 0}};
        for (int v = 0; v < mesh.VertexCount(); ++v) {
            for (int axis = 0; axis < 3; ++axis) {
                // Six floats per vertex, the normal first: the y of vertex 2 is at 6 * 2 + 3 + 1 =
                // 16.
                const GLfloat value = mesh.normalsAndVertices[static_cast<std::size_t>(6 * v + 3 + axis)];
                // The first vertex sets both limits; starting from the zeros would stretch the box
                // to the origin.
                made.low[axis] = v == 0 ? value : std::min(made.low[axis], value);
                made.high[axis] = v == 0 ? value : std::max(made.high[axis], value);
            }
        }
        box = meshBoxes.emplace(mesh.id, made).first;
    }
    // Read anew for each mesh, since the model-view matrix changes between shapes; GL stores it by
    // columns, so row r is found at r, 4 + r, 8 + r and 12 + r.
    GLfloat modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // The window rows of the box's corners; a corner at or behind the eye gives up.
    double lowest = 1e300;
    double highest = -1e300;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of corner pick the high or low side of each axis: 5 is high x, low y, high z.
        const double p[4] = {(corner & 1) ? box->second.high[0] : box->second.low[0],
                             (corner & 2) ? box->second.high[1] : box->second.low[1],
                             (corner & 4) ? box->second.high[2] : box->second.low[2], 1.0};
        double eye[4];
        for (int row = 0; row < 4; ++row) {
            eye[row] = modelView[row] * p[0] + modelView[4 + row] * p[1] + modelView[8 + row] * p[2] +
                       modelView[12 + row] * p[3];
        }
        const double clipY = projection[1] * eye[0] + projection[5] * eye[1] + projection[9] * eye[2] +
                             projection[13] * eye[3];
        const double clipW = projection[3] * eye[0] + projection[7] * eye[1] + projection[11] * eye[2] +
                             projection[15] * eye[3];
        // Behind the eye the division by clipW would mirror the row, and the corners would no
        // longer bound the mesh. The negated test also catches NaN; false means the mesh is drawn.
        if (!(clipW > 1e-6)) {
            return false;
        }
        // Maps -1..1 to the viewport's rows, counted from the bottom: with a viewport at 0 of
        // height 600, a quotient of 0.5 gives row 450.
        const double windowY = viewport[1] + (clipY / clipW + 1.0) * 0.5 * viewport[3];
        lowest = std::min(lowest, windowY);
        highest = std::max(highest, windowY);
    }
    // A pixel row is drawn where a triangle covers its centre: a row's width of margin.
    return highest < firstRow - 1.0 || lowest > endRow + 1.0;
}

// Each mesh is compiled once per context into a display list of its vertex array, so a
// frame sends no vertex data, only the scale and the list to call.
void SGLImmediate::DrawMesh(const SShapeMesh& mesh)
{
    // Comes before the list lookup, so a skipped mesh is not compiled either. A mesh without
    // vertices has no box to test.
    if (rowsKept && mesh.VertexCount() > 0 && OutsideKeptRows(mesh)) {
        return;
    }
    auto found = meshLists.find(mesh.id);
    if (found == meshLists.end()) {
        const GLuint list = glGenLists(1);
        constexpr GLsizei stride = 6 * sizeof(GLfloat);
        // GL_COMPILE draws nothing yet; the glCallList at the end draws the first time as well as
        // later. The list is found by id alone, so a mesh whose data changes needs a new id or a
        // ReleaseMeshes.
        glNewList(list, GL_COMPILE);
        // Client state and array pointers are not stored in a list but take effect at once, so
        // they are switched off again below. The draw call copies the vertices into the list,
        // which therefore does not need the mesh's arrays afterwards.
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glNormalPointer(GL_FLOAT, stride, mesh.normalsAndVertices.data());
        glVertexPointer(3, GL_FLOAT, stride, mesh.normalsAndVertices.data() + 3);
        // A mesh file's own colours: with the views' colour material they colour it.
        const bool coloured = !mesh.colors.empty();
        if (coloured) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(3, GL_FLOAT, 0, mesh.colors.data());
        }
        glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(mesh.VertexCount() - 1),
                            static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_INT, mesh.indices.data());
        if (coloured) {
            glDisableClientState(GL_COLOR_ARRAY);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glEndList();
        found = meshLists.emplace(mesh.id, list).first;
    }
    glCallList(found->second);
}

// Clearing the map makes the next DrawMesh compile again instead of calling a deleted list. The
// boxes stay, as they depend on the mesh data and not on the context.
void SGLImmediate::ReleaseMeshes()
{
    for (const auto& [id, list] : meshLists) {
        glDeleteLists(list, 1);
    }
    meshLists.clear();
}

void SGLImmediate::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) { glViewport(x, y, width, height); }
void SGLImmediate::MatrixMode(GLenum mode) { glMatrixMode(mode); }
void SGLImmediate::LoadIdentity() { glLoadIdentity(); }

// Multiplies the current matrix, as LookAt does, so the right matrix mode and LoadIdentity come
// first.
void SGLImmediate::Perspective(double fieldOfView, double aspect, double nearPlane, double farPlane)
{
    gluPerspective(fieldOfView, aspect, nearPlane, farPlane);
}

void SGLImmediate::LookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY, double centreZ,
                          double upX, double upY, double upZ)
{
    gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
}

void SGLImmediate::BlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    glBlendColor(red, green, blue, alpha);
}

void SGLImmediate::BlendFunc(GLenum source, GLenum destination) { glBlendFunc(source, destination); }

void SGLImmediate::ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    glClearColor(red, green, blue, alpha);
}

void SGLImmediate::ClearDepth(double depth) { glClearDepth(depth); }
void SGLImmediate::Clear(GLbitfield mask) { glClear(mask); }
void SGLImmediate::DepthFunc(GLenum function) { glDepthFunc(function); }
void SGLImmediate::ShadeModel(GLenum mode) { glShadeModel(mode); }
void SGLImmediate::ColorMaterial(GLenum face, GLenum mode) { glColorMaterial(face, mode); }
// GL transforms a light's position by the model-view matrix of this moment, so its place in the
// order of calls matters.
void SGLImmediate::Lightfv(GLenum light, GLenum name, const GLfloat* values) { glLightfv(light, name, values); }
void SGLImmediate::PolygonMode(GLenum face, GLenum mode) { glPolygonMode(face, mode); }
GLuint SGLImmediate::GenLists(GLsizei range) { return glGenLists(range); }
// GL does not nest list definitions, and DrawMesh opens one for a mesh it has not met, so only
// meshes already compiled fit between NewList and EndList.
void SGLImmediate::NewList(GLuint list, GLenum mode) { glNewList(list, mode); }
void SGLImmediate::EndList() { glEndList(); }
void SGLImmediate::CallList(GLuint list) { glCallList(list); }
void SGLImmediate::DeleteLists(GLuint list, GLsizei range) { glDeleteLists(list, range); }
