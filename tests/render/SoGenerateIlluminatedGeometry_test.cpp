// Light values of the illumination generator, read back after it in GL render and in the
// callback action: single lights, combinations, light kinds, camera and scale independence,
// index lists, and a real model against a world-space oracle.
#include "CaptureStdout.h"
#include "IlluminationScene.h"
#include "SampleModel.h"

#include "render/SoGenerateIlluminatedGeometry.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoPointLight.h>
#include <Inventor/nodes/SoTransform.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using illumination::Probe;
using illumination::Traversal;
using illumination::probeScene;

namespace {

// Names a traversal for failure messages; any value other than Render reads as "callback".
const char* traversalName(Traversal t)
{
    return t == Traversal::Render ? "GL render" : "callback";
}

// The same lights and square, seen and placed in ways that must not change a light value.
struct Frame {
    // Shown in failure messages to tell the frames apart.
    const char* name;
    // Scene text placed first, ahead of the lights.
    std::string camera;
    // Because this comes after the lights, a scale here moves only the square and leaves the
    // lights where they were in the world.
    std::string placement; // between the lights and the geometry
};

// Each case must give the same value in all five frames, including the non-uniform scale 3 1 0.5,
// so the light values depend neither on the view nor on how the geometry is placed.
const Frame frames[] = {
    {"camera on z", illumination::frontCamera(), ""},
    {"camera on x", "PerspectiveCamera { position 10 0 0 orientation 0 1 0 1.5707963 }\n", ""},
    {"camera oblique",
     "PerspectiveCamera { position 3 4 5 orientation -0.62 0.74 -0.26 0.9 }\n", ""},
    {"scale 2", illumination::frontCamera(), "Scale { scaleFactor 2 2 2 }\n"},
    {"scale 3 1 0.5", illumination::frontCamera(), "Scale { scaleFactor 3 1 0.5 }\n"},
};

// The ASSERTs stop before the loop when the probe never ran or holds a different count, so values
// is never indexed past its end.
void expectEvery(const Probe& probe, float value, int count, const std::string& what)
{
    ASSERT_TRUE(probe.seen) << what;
    ASSERT_EQ(probe.count, count) << what;
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(probe.values[size_t(i)], value, 1e-5) << what << ", vertex " << i;
}

} // namespace

TEST(SoGenerateIlluminatedGeometry, LightValuesInEveryFrameAndTraversal)
{
    struct Case {
        const char* name;
        const char* lights;
        float value;
    };
    // With the square facing +z, each value is the oracle of RealModelMatchesAWorldSpaceOracle: a
    // directional light at 60 degrees gives 0.5. The two at 45 degrees give 0.707 each, 1.414 in
    // all, clamped to 1. A length of 3 still gives 1, so the direction is normalized. The point
    // light at 0.25 gives its unnormalized offset dotted with the normal, 0.25. The switched-off
    // light would add 1, so the expected 0.5 + 0.25 = 0.75 shows it is skipped.
    const Case cases[] = {
        {"directional, against the normal", "DirectionalLight { direction 0 0 -1 }", 1.0f},
        {"directional, from behind", "DirectionalLight { direction 0 0 1 }", 0.0f},
        {"directional, at 60 degrees", "DirectionalLight { direction 0.8660254 0 -0.5 }", 0.5f},
        {"directional, not of unit length", "DirectionalLight { direction 0 0 -3 }", 1.0f},
        {"two directional at 45 degrees",
         "DirectionalLight { direction 0.7071068 0 -0.7071068 }\n"
         "DirectionalLight { direction -0.7071068 0 -0.7071068 }",
         1.0f},
        {"point light above the origin", "PointLight { location 0 0 0.25 }", 0.25f},
        {"spot light of exponent 0 counts as a point light",
         "SpotLight { location 0 0 0.25 direction 0 0 -1 dropOffRate 0 cutOffAngle 1.5 }", 0.25f},
        {"spot light of non-zero exponent contributes nothing",
         "DirectionalLight { direction 0.8660254 0 -0.5 }\n"
         "SpotLight { location 0 0 0.25 direction 0 0 -1 dropOffRate 0.5 }",
         0.5f},
        {"a switched-off light node between two on",
         "DirectionalLight { direction 0.8660254 0 -0.5 }\n"
         "DirectionalLight { on FALSE direction 0 0 -1 }\n"
         "PointLight { location 0 0 0.25 }",
         0.75f},
    };
    // 9 cases, 5 frames and 2 traversals make 90 scenes, each labelled in what.
    for (const Case& c : cases)
        for (const Frame& f : frames)
            for (Traversal t : {Traversal::Render, Traversal::Callback}) {
                const std::string what = std::string(c.name) + ", " + f.name + ", " +
                                         traversalName(t);
                // Scene order is camera, lights, placement, then geometry; each run is expected to
                // record 12 values.
                const Probe probe = probeScene(
                    f.camera + c.lights + "\n" + f.placement + illumination::squareGeometry(), t);
                expectEvery(probe, c.value, 12, what);
            }
}

TEST(SoGenerateIlluminatedGeometry, PointLightOutsideAScaleKeepsItsDistance)
{
    // The light stands 0.25 above the origin in the world; the square below it is scaled.
    for (Traversal t : {Traversal::Render, Traversal::Callback}) {
        // The Scale doubles x and y but leaves the square at z = 0, so the offset from the light
        // is still 0 0 0.25 and the value stays 0.25.
        const Probe probe = probeScene(illumination::frontCamera() +
                                           "PointLight { location 0 0 0.25 }\n"
                                           "Scale { scaleFactor 2 2 2 }\n" +
                                           illumination::squareGeometry(),
                                       t);
        expectEvery(probe, 0.25f, 12, traversalName(t));
    }
}

TEST(SoGenerateIlluminatedGeometry, GLScanStopsAtTheFirstLightThatIsOff)
{
    // OpenGL lights 0 and 2 on, 1 switched off behind Coin's back: only light 0 counts.
    Probe probe;
    // Lights 0, 1 and 2 are, in order, the 60-degree directional light (0.5), the head-on light
    // (1) and the point light (0.25).
    SoSeparator* root = readScene("#Inventor V2.1 ascii\n" + illumination::frontCamera() +
                                  "DirectionalLight { direction 0.8660254 0 -0.5 }\n"
                                  "DirectionalLight { direction 0 0 -1 }\n"
                                  "PointLight { location 0 0 0.25 }\n");
    ASSERT_NE(root, nullptr);
    // Runs after the lights are set and before the geometry, and only in GL render. The expected
    // 0.5 is light 0 alone, so the point light of GL light 2 is not counted once light 1 is off.
    root->addChild(callbackNode(
        [](void*, SoAction* action) {
            if (action->isOfType(SoGLRenderAction::getClassTypeId()))
                glDisable(GL_LIGHT1);
        },
        nullptr));
    SoSeparator* geometry = readScene("#Inventor V2.1 ascii\n" + illumination::squareGeometry());
    ASSERT_NE(geometry, nullptr);
    // The probe follows the generator inside the same separator, so it reads the element before
    // the separator restores the state.
    geometry->addChild(callbackNode(&Probe::read, &probe));
    root->addChild(geometry);
    renderScene(root, 64, 64);
    expectEvery(probe, 0.5f, 12, "lights 0 and 2 on");
    geometry->unref();
    root->unref();
}

TEST(SoGenerateIlluminatedGeometry, NoLightLeavesTheElementUnset)
{
    for (Traversal t : {Traversal::Render, Traversal::Callback}) {
        // Child 0 is the camera and child 1 this light, which getChild(1) switches off later.
        SoSeparator* root = readScene("#Inventor V2.1 ascii\n" + illumination::frontCamera() +
                                      "DEF L DirectionalLight { direction 0 0 -1 }\n" +
                                      illumination::squareGeometry());
        ASSERT_NE(root, nullptr);
        Probe probe;
        root->addChild(callbackNode(&Probe::read, &probe));
        // Both traversals use a 64 x 64 viewport, so the second run repeats the first with only
        // the light changed.
        auto run = [&]() {
            if (t == Traversal::Render) {
                renderScene(root, 64, 64);
            } else {
                SoCallbackAction action(SbViewportRegion(64, 64));
                action.apply(root);
            }
        };
        // The first run fills the element, so the second run shows whether stale values leak
        // through.
        run();
        ASSERT_EQ(probe.count, 12) << traversalName(t);

        // The node still holds last traversal's values; the element must not show them.
        static_cast<SoDirectionalLight*>(root->getChild(1))->on = FALSE;
        // Capturing starts here, so only the second run's output is compared.
        CaptureStdout out;
        run();
        EXPECT_EQ(out.stop(), "NO LIGHTS DEFINED!\n") << traversalName(t);
        // seen must still be set: the probe ran and found no values.
        EXPECT_TRUE(probe.seen);
        EXPECT_EQ(probe.count, 0) << traversalName(t);
        root->unref();
    }
}

TEST(SoGenerateIlluminatedGeometry, NormalsByPositionWhenTheIndexListsDiffer)
{
    // normalIndex left at its default: the normal of entry k is normal k, separators counted.
    // Entry 2 (vertex 2) is tilted by 60 degrees away from a head-on light.
    const std::string geometry =
        "Coordinate3 { point [ -1 -1 0, 0 -1 0, 1 -1 0, -1 0 0, 0 0 0, 1 0 0,\n"
        "                      -1 1 0, 0 1 0, 1 1 0 ] }\n"
        "Normal { vector [ 0 0 1, 0 0 1, 0.8660254 0 0.5, 0 0 1, 0 0 1, 0 0 1, 9 9 9,\n"
        "                  0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 -1, 9 9 9 ] }\n"
        "SoGenerateIlluminatedGeometry {\n"
        "  coordIndex [ 0, 3, 1, 4, 2, 5, -1, 3, 6, 4, 7, 5, 8, -1 ]\n"
        "}\n";
    // coordIndex has 12 vertex entries and 2 separators, and the normal list has 14 entries, with
    // 9 9 9 only at the separators' positions 6 and 13. Entry 2 is (0.866, 0, 0.5), giving 0.5
    // against the head-on light. Position 12 is 0 0 -1 and faces away, giving 0. Every other entry
    // gives 1.
    const float expected[12] = {1, 1, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    for (Traversal t : {Traversal::Render, Traversal::Callback}) {
        const Probe probe = probeScene(illumination::frontCamera() +
                                           "DirectionalLight { direction 0 0 -1 }\n" + geometry,
                                       t);
        ASSERT_EQ(probe.count, 12) << traversalName(t);
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(probe.values[size_t(i)], expected[i], 1e-5) << traversalName(t) << " " << i;
    }
}

TEST(SoGenerateIlluminatedGeometry, IndicesOutsideTheListsGiveZeroWithOneMessage)
{
    struct Case {
        const char* name;
        const char* geometry;
        std::vector<float> values;
        const char* message;
    };
    // Case 1 has 6 vertex entries but 3 normals, so entries 3 to 5 give 0. In case 2, coordinate 9
    // is beyond 4 points and normal index 1 is beyond 1 normal, so entries 2 and 3 give 0.
    const Case cases[] = {
        {"normal list shorter than coordIndex",
         "Coordinate3 { point [ -1 -1 0, 0 -1 0, 1 -1 0, -1 0 0, 0 0 0, 1 0 0 ] }\n"
         "Normal { vector [ 0 0 1, 0 0 1, 0 0 1 ] }\n"
         "SoGenerateIlluminatedGeometry { coordIndex [ 0, 3, 1, 4, 2, 5, -1 ] }\n",
         {1, 1, 1, 0, 0, 0},
         "3 vertices outside the 6 coordinates or 3 normals"},
        {"coordinate and normal index beyond the lists",
         "Coordinate3 { point [ -1 -1 0, 0 -1 0, 1 -1 0, -1 0 0 ] }\n"
         "Normal { vector 0 0 1 }\n"
         "SoGenerateIlluminatedGeometry { coordIndex [ 0, 3, 1, 9, -1 ]\n"
         "                                normalIndex [ 0, 0, 1, 0, -1 ] }\n",
         {1, 1, 0, 0},
         "2 vertices outside the 4 coordinates or 1 normals"},
    };
    for (const Case& c : cases) {
        SoSeparator* root = readScene(std::string("#Inventor V2.1 ascii\n") +
                                      illumination::frontCamera() +
                                      "DirectionalLight { direction 0 0 -1 }\n" + c.geometry);
        ASSERT_NE(root, nullptr);
        Probe probe;
        root->addChild(callbackNode(&Probe::read, &probe));
        // One capture spans both the GL render and the callback traversal, so a message per
        // traversal would appear twice.
        CaptureStdout out;
        renderScene(root, 64, 64);
        SoCallbackAction action(SbViewportRegion(64, 64));
        action.apply(root);
        const std::string text = out.stop();
        // The probe was read twice but holds one traversal's count, so each read replaces the
        // values rather than appending to them.
        ASSERT_EQ(probe.values.size(), c.values.size()) << c.name;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(probe.values[i], c.values[i], 1e-5) << c.name << " " << i;
        // Once for the node, not once per traversal.
        EXPECT_EQ(text, "SoGenerateIlluminatedGeometry::doAction: " + std::string(c.message) +
                            ": light value 0\n")
            << c.name;
        root->unref();
    }
}

TEST(SoGenerateIlluminatedGeometry, RealModelMatchesAWorldSpaceOracle)
{
    StripModel teapot;
    std::string error;
    ASSERT_TRUE(SampleModel::load("teapot", teapot, error)) << error;

    // Vertex normals: the area-weighted sum of the triangles around each point.
    std::vector<SbVec3f> normals(teapot.coordinates.size(), SbVec3f(0, 0, 0));
    for (const auto& tri : SampleModel::triangles(teapot)) {
        const SbVec3f& a = teapot.coordinates[size_t(tri[0])];
        const SbVec3f n = (teapot.coordinates[size_t(tri[1])] - a)
                              .cross(teapot.coordinates[size_t(tri[2])] - a);
        for (int corner : tri)
            normals[size_t(corner)] += n;
    }
    // A point in no triangle, or whose sum cancels, keeps the zero vector instead of being
    // normalized.
    for (SbVec3f& n : normals)
        if (n.length() > 0.0f)
            n.normalize();

    SbBox3f box;
    for (const SbVec3f& p : teapot.coordinates)
        box.extendBy(p);
    float dx, dy, dz;
    box.getSize(dx, dy, dz);
    // Scales the largest extent of the box to 2 units; for example, an extent of 4 gives fit 0.5.
    const float fit = 2.0f / std::max(dx, std::max(dy, dz));

    // Placed by a rotation and a non-uniform scale, seen from an oblique camera.
    auto* root = new SoSeparator;
    root->ref();
    auto* camera = new SoPerspectiveCamera;
    camera->position.setValue(4, -3, 6);
    // pointAt after setting the position aims the oblique camera at the origin.
    camera->pointAt(SbVec3f(0, 0, 0));
    root->addChild(camera);
    auto* sun = new SoDirectionalLight;
    sun->direction.setValue(-0.3f, -0.5f, -0.8f);
    root->addChild(sun);
    auto* bulb = new SoPointLight;
    bulb->location.setValue(0.2f, 0.1f, 0.3f);
    root->addChild(bulb);
    auto* transform = new SoTransform;
    transform->rotation.setValue(SbRotation(SbVec3f(1, 2, 3), 0.7f));
    // The non-uniform scale makes correct normals need the inverse transpose used by the oracle.
    transform->scaleFactor.setValue(fit * 1.5f, fit * 0.6f, fit);
    transform->translation.setValue(-box.getCenter()[0] * fit, 0.1f, 0.0f);
    root->addChild(transform);
    auto* coords = new SoCoordinate3;
    coords->point.setValues(0, int(teapot.coordinates.size()), teapot.coordinates.data());
    root->addChild(coords);
    auto* normalNode = new SoNormal;
    normalNode->vector.setValues(0, int(normals.size()), normals.data());
    root->addChild(normalNode);
    auto* generator = new SoGenerateIlluminatedGeometry;
    generator->coordIndex.setValues(0, int(teapot.coordIndex.size()), teapot.coordIndex.data());
    // Reusing coordIndex as normalIndex gives each vertex entry its own point's normal, with the
    // -1 separators in the same places.
    generator->normalIndex.setValues(0, int(teapot.coordIndex.size()), teapot.coordIndex.data());
    root->addChild(generator);
    Probe rendered, called;
    SoCallback* probe = callbackNode(&Probe::read, &rendered);
    root->addChild(probe);

    renderScene(root, 64, 64);
    // The one probe node is retargeted, so the callback traversal fills called while rendered
    // keeps the GL values.
    probe->setCallback(&Probe::read, &called);
    SoCallbackAction action(SbViewportRegion(64, 64));
    action.apply(root);

    // The oracle, in world space.
    SbMatrix model;
    // Builds the same matrix as the SoTransform here, since its center and scaleOrientation are
    // left at their defaults.
    model.setTransform(transform->translation.getValue(), transform->rotation.getValue(),
                       transform->scaleFactor.getValue());
    // Normals go through the inverse transpose, which keeps them perpendicular to the surface
    // under the non-uniform scale.
    const SbMatrix normalMatrix = model.inverse().transpose();
    SbVec3f toSun = -sun->direction.getValue();
    toSun.normalize();
    std::vector<float> expected;
    // Separators are skipped, so expected holds one value per vertex entry in coordIndex order.
    for (std::int32_t c : teapot.coordIndex) {
        if (c < 0)
            continue;
        SbVec3f p, n;
        model.multVecMatrix(teapot.coordinates[size_t(c)], p);
        normalMatrix.multDirMatrix(normals[size_t(c)], n);
        if (n.length() > 0.0f)
            n.normalize();
        // As in the single-light cases, the point light adds its unnormalized offset dotted with
        // the normal, with no attenuation; the sum is clamped to 1.
        const float v = std::max(0.0f, toSun.dot(n)) +
                        std::max(0.0f, (bulb->location.getValue() - p).dot(n));
        expected.push_back(std::min(v, 1.0f));
    }
    ASSERT_EQ(rendered.values.size(), expected.size());
    ASSERT_EQ(called.values.size(), expected.size());
    int lit = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        // GL render is held to the oracle within 2e-4, and the callback traversal to the render
        // values within 1e-5.
        ASSERT_NEAR(rendered.values[i], expected[i], 2e-4) << "GL render, vertex " << i;
        ASSERT_NEAR(called.values[i], rendered.values[i], 1e-5) << "callback, vertex " << i;
        // Counts the values strictly between 0.05 and 0.95.
        lit += expected[i] > 0.05f && expected[i] < 0.95f;
    }
    // Requiring more than a quarter of them keeps the test from passing on clamped 0 and 1 values
    // alone.
    EXPECT_GT(lit, int(expected.size()) / 4); // the values are not all clamped
    root->unref();
}
