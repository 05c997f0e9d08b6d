/*
 * Checks that Complete fills in what a body or shape was not given, and that Pose turns position
 * and orientation into a frame that maps local points to outer ones. The numbers belong to an
 * SNumberHandler, while triplets and matrices only point to them. Tests therefore declare the
 * handler before the objects, so that it is destroyed after them. Most objects go through Complete
 * before their values are read; PosedBody sets all its numbers itself instead.
 */
#include "geometry/Pose.h"
#include "geometry/SBody.h"
#include "geometry/SGeometry.h"
#include "geometry/SModule.h"
#include "geometry/SNumber.h"
#include "geometry/SNumberHandler.h"
#include "geometry/SShape.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kinovo::Pose;
using kinovo::Vector3;

std::string DescribeOf(const SObject& object)
{
    char buffer[256];
    // The text lies in the local buffer; the returned string copies it before the buffer goes
    // away.
    return object.Describe(buffer, sizeof buffer);
}

SNumber* Constant(SNumberHandler& handler, double value)
{
    // The handler owns the number; the returned pointer is valid only as long as the handler
    // lives.
    return handler.Adopt(std::make_unique<SConstantNumber>(value));
}

bool IsIdentity(const SMatrix3x3& m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m.Get(i, j) != (i == j ? 1.0 : 0.0))
                return false;
    return true;
}

void ExpectShapeDefaults(const SShape& shape)
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(shape.position && shape.orientation && shape.color);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shape.position->Get(i), 0);
        EXPECT_EQ(shape.color->Get(i), 1);
    }
    EXPECT_TRUE(IsIdentity(*shape.orientation));
}

TEST(GeometryModelComplete, BodyGetsOriginAndIdentityButNoAxes)
{
    SNumberHandler handler;
    SBody body("top.arm");
    ASSERT_TRUE(body.Complete(handler));
    ASSERT_TRUE(body.position && body.orientation);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(body.position->Get(i), 0);
    EXPECT_TRUE(IsIdentity(*body.orientation));
    // Axes are optional: axisLength stays null even after Complete, so code that uses it has to
    // check first.
    EXPECT_EQ(body.axisLength, nullptr);
    EXPECT_EQ(DescribeOf(body), "top.arm");
}

TEST(GeometryModelComplete, ShapesGetUnitSizesAndWhite)
{
    SNumberHandler handler;
    SSphere sphere;
    sphere.Complete(handler);
    ExpectShapeDefaults(sphere);
    EXPECT_EQ(sphere.radius->Value(), 1);

    SCylinder cylinder;
    cylinder.length = Constant(handler, 3);
    cylinder.Complete(handler);
    ExpectShapeDefaults(cylinder);
    EXPECT_EQ(cylinder.radius->Value(), 1);
    EXPECT_EQ(cylinder.length->Value(), 3);

    SBlock block;
    block.xlength = Constant(handler, 2);
    block.Complete(handler);
    ExpectShapeDefaults(block);
    EXPECT_EQ(block.xlength->Value(), 2);
    EXPECT_EQ(block.ylength->Value(), 1);
    EXPECT_EQ(block.zlength->Value(), 1);

    SXof xof;
    xof.Complete(handler);
    ExpectShapeDefaults(xof);
    EXPECT_EQ(xof.meshFile.Path(), "");
    ASSERT_TRUE(xof.scale);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(xof.scale->Get(i), 1);

    // The casts give the list one common pointer type, without which its type could not be
    // deduced. Shapes have no name, hence the empty text.
    for (const SShape* shape : {static_cast<const SShape*>(&sphere), static_cast<const SShape*>(&cylinder),
                                static_cast<const SShape*>(&block), static_cast<const SShape*>(&xof)})
        EXPECT_EQ(DescribeOf(*shape), "");
}

TEST(GeometryModelComplete, KeepsWhatWasGiven)
{
    SNumberHandler handler;
    SXof xof;
    xof.meshFile.SetPath("arm.x");
    xof.scale = std::make_unique<STriplet>();
    // Only the first component is given. The other two become 0, the default of a triplet, and not
    // the 1 that a wholly missing scale would get. Colour components do default to 1, so the
    // colour ends as (1, 1, 0.5).
    xof.scale->Set(0, Constant(handler, 2));
    xof.color = std::make_unique<SColor>();
    xof.color->Set(2, Constant(handler, 0.5));
    xof.Complete(handler);
    EXPECT_EQ(xof.meshFile.Path(), "arm.x");
    EXPECT_EQ(xof.scale->Get(0), 2);
    EXPECT_EQ(xof.scale->Get(1), 0);  // a given scale is completed like any triplet
    EXPECT_EQ(xof.color->Get(0), 1);
    EXPECT_EQ(xof.color->Get(2), 0.5);
}

TEST(GeometryModel, NamesDescribeTheContainers)
{
    SModule module("pendulum");
    SGeometry component("wheel");
    EXPECT_EQ(DescribeOf(module), "pendulum");
    EXPECT_EQ(DescribeOf(component), "wheel");
    EXPECT_EQ(std::string(SModule::kModuleBodyName), "62181_MODULE_BODY_18126");
}

// A completed body at position p with orientation rows r.
std::unique_ptr<SBody> PosedBody(SNumberHandler& handler, Vector3 p, kinovo::Matrix3 r)
{
    // All twelve numbers are set here, three for the position and nine for the orientation, so
    // Complete has nothing left to fill. The body must not be used after the handler is gone.
    auto body = std::make_unique<SBody>("b");
    body->position = std::make_unique<STriplet>();
    body->orientation = std::make_unique<SMatrix3x3>();
    for (int i = 0; i < 3; ++i) {
        body->position->Set(i, Constant(handler, p[i]));
        for (int j = 0; j < 3; ++j)
            body->orientation->Set(i, j, Constant(handler, r[i][j]));
    }
    return body;
}

void ExpectPoint(const Vector3& actual, const Vector3& expected)
{
    // The tolerance allows for rounding in the sums and products of the frames.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "component " << i;
}

const kinovo::Matrix3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Rows times column vector: (1, 0, 0) becomes (0, 1, 0), so x turns to y.
const kinovo::Matrix3 kQuarterTurnZ{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};

TEST(GeometryModelPose, RotationAppliesBeforeTranslation)
{
    SNumberHandler handler;
    auto body = PosedBody(handler, {1, 0, 0}, kQuarterTurnZ);
    // The point turns to (0, 1, 0) and is then moved to (1, 1, 0). Moving first would give (2, 0,
    // 0) and, turned, (0, 2, 0).
    ExpectPoint(Pose::Of(*body).Apply({1, 0, 0}), {1, 1, 0});
    ExpectPoint(Pose::Of(*body).Apply({0, 0, 0}), {1, 0, 0});
}

TEST(GeometryModelPose, NestedFramesCompose)
{
    const struct {
        Vector3 parentPosition;
        kinovo::Matrix3 parentRotation;
        Vector3 childPosition;
        kinovo::Matrix3 childRotation;
        Vector3 local;
        Vector3 world;
    } cases[] = {
        {{0, 0, 1}, kIdentity, {0, 0, 1}, kIdentity, {0, 0, 0}, {0, 0, 2}},
        {{0, 0, 0}, kQuarterTurnZ, {1, 0, 0}, kIdentity, {0, 0, 0}, {0, 1, 0}},
        {{5, 0, 0}, kQuarterTurnZ, {1, 0, 0}, kQuarterTurnZ, {1, 0, 0}, {4, 1, 0}},
        {{0, 0, 0}, kIdentity, {2, 3, 4}, kQuarterTurnZ, {0, 1, 0}, {1, 3, 4}},
    };
    for (const auto& c : cases) {
        SNumberHandler handler;
        auto parent = PosedBody(handler, c.parentPosition, c.parentRotation);
        auto child = PosedBody(handler, c.childPosition, c.childRotation);
        // The child's frame acts first, then the parent's. In the third case (1, 0, 0) becomes (1,
        // 1, 0) in the parent, which turns it to (-1, 1, 0) and moves it to (4, 1, 0).
        const Pose world = Pose::Of(*parent).Then(Pose::Of(*child));
        ExpectPoint(world.Apply(c.local), c.world);
        // composing is the same as applying the frames one after the other
        ExpectPoint(world.Apply(c.local), Pose::Of(*parent).Apply(Pose::Of(*child).Apply(c.local)));
    }
}

TEST(GeometryModelPose, FollowsTheNumbersWithoutRebuilding)
{
    SNumberHandler handler;
    auto* height = new SAnimatedNumber("h");
    handler.Adopt(height);
    SSphere sphere;
    sphere.position = std::make_unique<STriplet>();
    // The triplet keeps the pointer, not the value, so each later Pose::Of sees the height set
    // last. Complete fills only the other two components.
    sphere.position->Set(2, height);
    sphere.Complete(handler);
    height->SetValue(3);
    ExpectPoint(Pose::Of(sphere).Apply({0, 0, 0}), {0, 0, 3});
    height->SetValue(-1);
    ExpectPoint(Pose::Of(sphere).Apply({0, 0, 1}), {0, 0, 0});
}

} // namespace
