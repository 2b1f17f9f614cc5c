// Which way closed objects face: the enclosed volume against analytic values and a sum over the
// strips' own triangles, turning an object around, and the construction that turns closed
// objects facing in to face out while it leaves open ones and outward ones exactly as they are.
#include "base/wingededge/SbWEOrientation.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/walkFaceRing.h"

#include "MeshDescription.h"
#include "SampleModel.h"
#include "StripModel.h"
#include "WingedEdgeChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;

SbWingedEdge build(const StripModel& model)
{
    SbWingedEdge mesh;
    model.buildInto(mesh);
    return mesh;
}

// Two models as one strip set (one object).
StripModel joined(const StripModel& a, const StripModel& b)
{
    StripModel m = a;
    const std::int32_t offset = std::int32_t(a.coordinates.size());
    m.coordinates.insert(m.coordinates.end(), b.coordinates.begin(), b.coordinates.end());
    for (std::int32_t i : b.coordIndex)
        m.coordIndex.push_back(i == -1 ? -1 : i + offset);
    m.normals.clear();
    m.normalIndex.clear();
    return m;
}

// A face's cycle as positions, starting at its smallest (so that equal cycles compare equal).
std::vector<std::array<float, 3>> cycleOf(const SbWEFace& f)
{
    std::vector<std::array<float, 3>> cycle;
    walkFaceRing(f, [&](const SbWEVertex* v) {
        cycle.push_back({v->position[0], v->position[1], v->position[2]});
    });
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
    return cycle;
}

std::vector<std::array<float, 3>> reversedCycle(std::vector<std::array<float, 3>> cycle)
{
    std::reverse(cycle.begin(), cycle.end());
    std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
    return cycle;
}

// The volume the strips' own triangles enclose, summed over them directly (the winding the
// renderer gives them: outward counts positive).
double stripVolume(const StripModel& model)
{
    double sum = 0;
    for (const auto& t : SampleModel::triangles(model)) {
        const SbVec3f& a = model.coordinates[t[0]];
        const SbVec3f& b = model.coordinates[t[1]];
        const SbVec3f& c = model.coordinates[t[2]];
        sum += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
               double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
               double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    return sum / 6.0;
}

WingedEdgeChecker::Options idsArePositions()
{
    WingedEdgeChecker::Options o;
    o.idsArePositions = true;
    return o;
}

struct Shape {
    const char* name;
    StripModel model;
    double volume; // analytic, of the shape the triangles approximate
    double tolerance;
};

std::vector<Shape> closedShapes()
{
    return {{"cube", StripModel::cube(1.0f), 8.0, 1e-6},
            {"cube as strips", StripModel::cubeStrips(), 8.0, 1e-6},
            {"tetrahedron", StripModel::tetrahedron(), 8.0 / 3.0, 1e-6},
            {"octahedron", StripModel::octahedron(), 4.0 / 3.0, 1e-6},
            {"sphere", StripModel::icosphere(1.0f, 4), 4.0 / 3.0 * pi, 0.01},
            {"torus", StripModel::torus(96, 64, 2.0f, 0.5f), 2.0 * pi * pi * 2.0 * 0.25, 0.01}};
}

} // namespace

TEST(SbWEOrientation, ClosedObjectsEncloseTheirVolume)
{
    for (const Shape& s : closedShapes()) {
        SCOPED_TRACE(s.name);
        SbWingedEdge mesh = build(s.model);
        SbWEObject& o = mesh.objects.front();
        double volume = 0, magnitude = 0;
        ASSERT_TRUE(SbWEOrientation::enclosedVolume(o, volume, magnitude));
        EXPECT_NEAR(volume, s.volume, s.volume * s.tolerance);
        // Without normals the strips' winding decides which way the faces point.
        if (s.model.normals.empty()) {
            EXPECT_NEAR(volume, stripVolume(s.model), 1e-9 * magnitude);
        }
        EXPECT_GE(magnitude, volume);
        // Turned around, the same volume counts negative, and the mesh stays sound.
        SbWEOrientation::reverse(o);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh, idsArePositions()));
        double turned = 0, turnedMagnitude = 0;
        ASSERT_TRUE(SbWEOrientation::enclosedVolume(o, turned, turnedMagnitude));
        EXPECT_NEAR(turned, -volume, 1e-12 * magnitude);
        EXPECT_NEAR(turnedMagnitude, magnitude, 1e-12 * magnitude);
    }
}

TEST(SbWEOrientation, OpenObjectsEncloseNothing)
{
    const std::vector<std::pair<const char*, StripModel>> open = {
        {"square", StripModel::square()},
        {"open cylinder", StripModel::cylinder(1.0f, 24, 4, 2.0f)},
        {"sphere with a hole", StripModel::icosphere(1.0f, 2).withHoleAt(SbVec3f(0, 0, 1))},
        {"height field", StripModel::heightField(4, 0.5f, [](float x, float y) { return x * y; })}};
    for (const auto& [name, model] : open) {
        SCOPED_TRACE(name);
        SbWingedEdge mesh = build(model);
        double volume = 1, magnitude = 1;
        EXPECT_FALSE(SbWEOrientation::enclosedVolume(mesh.objects.front(), volume, magnitude));
        EXPECT_EQ(volume, 0.0);
        EXPECT_EQ(magnitude, 0.0);
        const std::string before = describeMesh(mesh);
        EXPECT_FALSE(SbWEOrientation::turnOutward(mesh.objects.front()));
        EXPECT_EQ(describeMesh(mesh), before);
    }
}

// A closed object wound inward comes out of the construction as the one wound outward: the same
// faces in the same order with the same cycles and normals, the same vertex normals, and the same
// counts; only the order in which the strips first met the vertices and edges may differ.
TEST(SbWEOrientation, TheConstructionTurnsAClosedObjectThatFacesInToFaceOut)
{
    for (Shape& s : closedShapes()) {
        SCOPED_TRACE(s.name);
        const SbWingedEdge outward = build(s.model);
        // Wound the other way (and with the normals turned, where there are any).
        StripModel reversed = s.model;
        reversed.withFacesReversed();
        if (reversed.normals.empty()) {
            ASSERT_LT(stripVolume(reversed), 0.0);
        }
        const SbWingedEdge turned = build(reversed);
        EXPECT_TRUE(WingedEdgeChecker::check(turned, idsArePositions()));
        const SbWEObject& a = outward.objects.front();
        const SbWEObject& b = turned.objects.front();
        ASSERT_EQ(b.faces.size(), a.faces.size());
        EXPECT_EQ(b.edges.size(), a.edges.size());
        EXPECT_EQ(b.vertices.size(), a.vertices.size());
        double volume = 0, magnitude = 0;
        ASSERT_TRUE(SbWEOrientation::enclosedVolume(b, volume, magnitude));
        EXPECT_GT(volume, 0.0);
        auto fa = a.faces.begin();
        for (const SbWEFace& f : b.faces) {
            EXPECT_EQ(f.id, fa->id);
            EXPECT_EQ(cycleOf(f), cycleOf(*fa)) << "face " << f.id;
            EXPECT_LT((f.normal - fa->normal).length(), 1e-6f) << "face " << f.id;
            ++fa;
        }
        for (const SbWEVertex& v : b.vertices) {
            const auto same = std::find_if(a.vertices.begin(), a.vertices.end(),
                                           [&](const SbWEVertex& w) { return w.position == v.position; });
            ASSERT_NE(same, a.vertices.end());
            EXPECT_LT((v.normal - same->normal).length(), 1e-6f) << "vertex " << v.id;
        }
        // The strips as they are with normals that point in: exactly the mesh without them.
        if (s.model.normals.empty()) {
            StripModel normalsIn = s.model;
            const SbWingedEdge plain = build(normalsIn);
            std::map<std::array<float, 3>, std::size_t> pointAt;
            for (std::size_t i = 0; i < normalsIn.coordinates.size(); ++i) {
                const SbVec3f& p = normalsIn.coordinates[i];
                pointAt.emplace(std::array<float, 3>{p[0], p[1], p[2]}, i);
            }
            std::vector<SbVec3f> sums(normalsIn.coordinates.size(), SbVec3f(0, 0, 0));
            for (const SbWEFace& f : plain.objects.front().faces)
                walkFaceRing(f, [&](const SbWEVertex* v) {
                    sums[pointAt.at({v->position[0], v->position[1], v->position[2]})] -= f.normal;
                });
            normalsIn.normals = sums;
            normalsIn.normalIndex = normalsIn.coordIndex;
            EXPECT_EQ(describeMesh(build(normalsIn)), describeMesh(outward));
        }
        // An object that faces out already is left exactly as it is.
        SbWingedEdge again = build(s.model);
        EXPECT_FALSE(SbWEOrientation::turnOutward(again.objects.front()));
        EXPECT_EQ(describeMesh(again), describeMesh(outward));
    }
}

// The test is on the whole object: a hollow ball whose cavity's faces point into the cavity (as
// a solid with a hole inside must) encloses the shell between them and stays as built; the same
// ball inside out is turned around whole.  A surface whose inside has no thickness (two layers
// on one another) has no definite volume and stays as built.
TEST(SbWEOrientation, TheWholeObjectDecides)
{
    const StripModel outer = StripModel::icosphere(2.0f, 2);
    StripModel cavity = StripModel::icosphere(1.0f, 2);
    cavity.withFacesReversed();
    const StripModel hollow = joined(outer, cavity);
    StripModel insideOut = hollow;
    insideOut.withFacesReversed();
    StripModel layers = joined(StripModel::cube(1.0f), StripModel::cube(1.0f).withFacesReversed());
    const double shell = 4.0 / 3.0 * pi * (8.0 - 1.0);
    struct Case {
        const char* name;
        const StripModel& model;
        bool outerFacesOut;
    };
    for (const Case& c : {Case{"hollow ball", hollow, true}, Case{"hollow ball inside out", insideOut, true},
                          Case{"two layers", layers, false}}) {
        SCOPED_TRACE(c.name);
        const SbWingedEdge mesh = build(c.model);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh, idsArePositions()));
        const SbWEObject& o = mesh.objects.front();
        double volume = 0, magnitude = 0;
        ASSERT_TRUE(SbWEOrientation::enclosedVolume(o, volume, magnitude));
        if (&c.model == &layers) {
            EXPECT_NEAR(volume, 0.0, 1e-12 * magnitude);
            // As wound: the first cube's faces out, the second's in.
            int out = 0, in = 0;
            for (const SbWEFace& f : o.faces)
                (f.normal.dot(f.centroid()) > 0 ? out : in) += 1;
            EXPECT_EQ(out, 12);
            EXPECT_EQ(in, 12);
            continue;
        }
        EXPECT_NEAR(volume, shell, 0.05 * shell);
        for (const SbWEFace& f : o.faces) {
            const SbVec3f centre = f.centroid();
            const bool onOuter = centre.length() > 1.5f;
            // The outer sphere's faces point out, the cavity's into the cavity (toward the centre).
            EXPECT_EQ(f.normal.dot(centre) > 0, onOuter) << "face " << f.id;
        }
    }
}

// The sample models, every face reversed: the closed ones (cow, fandisk, and spot once the
// converter has joined its seams) are built as the originals are, face for face; the open ones
// (teapot and woody have borders) as wound.
TEST(SbWEOrientation, SampleModelsWithEveryFaceReversed)
{
    for (const char* name : {"cow", "fandisk", "spot", "teapot", "woody"}) {
        SCOPED_TRACE(name);
        StripModel model;
        std::string error;
        ASSERT_TRUE(SampleModel::load(name, model, error)) << error;
        StripModel reversed = model;
        reversed.withFacesReversed();
        const SbWingedEdge original = build(model);
        const SbWingedEdge turned = build(reversed);
        EXPECT_TRUE(WingedEdgeChecker::check(turned, idsArePositions()));
        const SbWEObject& a = original.objects.front();
        const SbWEObject& b = turned.objects.front();
        double volume = 0, magnitude = 0;
        const bool closed = SbWEOrientation::enclosedVolume(a, volume, magnitude);
        const std::string n = name;
        EXPECT_EQ(closed, n == "cow" || n == "fandisk" || n == "spot");
        if (closed) {
            // The original faces out, by the strips' own triangles too.
            EXPECT_GT(volume, 0.0);
            EXPECT_NEAR(volume, stripVolume(model), 1e-9 * magnitude);
        }
        ASSERT_EQ(b.faces.size(), a.faces.size());
        ASSERT_EQ(b.edges.size(), a.edges.size());
        ASSERT_EQ(b.vertices.size(), a.vertices.size());
        int same = 0, reverse = 0;
        auto fa = a.faces.begin();
        for (const SbWEFace& f : b.faces) {
            const auto cycle = cycleOf(f);
            same += cycle == cycleOf(*fa) ? 1 : 0;
            reverse += cycle == reversedCycle(cycleOf(*fa)) ? 1 : 0;
            ++fa;
        }
        EXPECT_EQ(closed ? same : reverse, int(a.faces.size()));
    }
}
