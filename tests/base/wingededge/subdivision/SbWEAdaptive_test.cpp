// Adaptive subdivision: the dihedral-angle pass on the cube, a flat square and hinges, the mesh
// entry point's schemes, and every criterion's marks on small meshes against brute force.
#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/AdaptiveCriterion.h"
#include "base/wingededge/subdivision/SbWEAdaptive.h"
#include "base/wingededge/subdivision/SbWEAdaptiveData.h"
#include "base/wingededge/subdivision/SbWESubdivisionScheme.h"

#include "StripModel.h"
#include "WingedEdgeChecker.h"
#include "WingedEdgeQuery.h"

#include <Inventor/SbViewVolume.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace SbWESubdivisionScheme;
using namespace AdaptiveCriterion;

namespace {

bool isMarked(const SbWEFace& f)
{
    return (f.flags & SbWEFaceFlags::MARKED) != 0;
}

int markedCount(const SbWEObject& o)
{
    int n = 0;
    for (const SbWEFace& f : o.faces)
        n += isMarked(f);
    return n;
}

std::vector<SbVec3f> positions(const SbWEObject& o)
{
    std::vector<SbVec3f> out;
    for (const SbWEVertex& v : o.vertices)
        out.push_back(v.position);
    return out;
}

// Three triangles: B = (0,0,0) (1,0,0) (0,1,0) in the plane z = 0, C beyond B's long edge in the
// same plane, and A hinged on B's edge along the y axis so that the normals of A and B differ by
// `degrees`.  Points 0 to 4; point 3, (1, 1, 0), is C's corner off B.
StripModel hinge(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    const SbVec3f tip = degrees == 45.0 ? SbVec3f(-1, 0, 1)
                        : degrees == 90.0 ? SbVec3f(0, 0, 1)
                                          : SbVec3f(float(-std::cos(a)), 0, float(std::sin(a)));
    const SbVec3f up(0, 0, 1);
    return StripModel::triangles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(1, 1, 0), tip},
                                 {{{0, 1, 2}}, {{1, 3, 2}}, {{0, 2, 4}}},
                                 {up, up, up, up, SbVec3f(float(std::sin(a)), 0, float(std::cos(a)))});
}

// Separate small triangles, one per centre, each turned so that its normal is the given one.
StripModel tiles(const std::vector<SbVec3f>& centres, const std::vector<SbVec3f>& normals, float size = 0.01f)
{
    std::vector<SbVec3f> points, pointNormals;
    std::vector<std::array<int, 3>> tris;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        SbVec3f n = normals[i];
        n.normalize();
        SbVec3f u = std::fabs(n[0]) < 0.9f ? SbVec3f(1, 0, 0).cross(n) : SbVec3f(0, 1, 0).cross(n);
        u.normalize();
        const SbVec3f w = n.cross(u);
        const int base = int(points.size());
        points.insert(points.end(), {centres[i], centres[i] + u * size, centres[i] + w * size});
        pointNormals.insert(pointNormals.end(), {n, n, n});
        tris.push_back({{base, base + 1, base + 2}});
    }
    return StripModel::triangles(points, tris, pointNormals);
}

SbVec3f tilted(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return SbVec3f(float(std::sin(a)), 0, float(std::cos(a)));
}

SbViewVolume orthographicDown()
{
    SbViewVolume view;
    view.ortho(-10, 10, -10, 10, 1, 100);
    return view; // looks down -z from the origin
}

SbViewVolume perspectiveFrom(const SbVec3f& eye)
{
    SbViewVolume view;
    view.perspective(float(M_PI / 2), 1.0f, 0.5f, 100.0f);
    view.translateCamera(eye);
    return view;
}

} // namespace

TEST(SbWEAdaptive, DihedralPassOnTheCube)
{
    // Every cube face touches a right-angled edge: the first step is a full Loop step.
    SbWingedEdge adaptive, uniform;
    StripModel::cubeStrips().buildInto(adaptive);
    StripModel::cubeStrips().buildInto(uniform);
    adaptive.subdivideAdaptive(LOOP, 1, true);
    uniform.subdivide(LOOP, 1);
    EXPECT_EQ(markedCount(adaptive.objects.front()), 12);
    adaptive.clearFlags();
    EXPECT_EQ(fingerprint(adaptive.objects.front()), fingerprint(uniform.objects.front()));
    const std::vector<SbVec3f> a = positions(adaptive.objects.front()), u = positions(uniform.objects.front());
    ASSERT_EQ(a.size(), u.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(near(a[i], u[i])) << i;

    // The second step refines only beside the edges that stayed sharper than 45 degrees.
    struct Case {
        std::int32_t scheme;
        std::int32_t steps;
        MeshCounts after;
    };
    for (const Case& c : {Case{LOOP, 2, {86, 252, 168}}, Case{BUTTERFLY, 1, {26, 72, 48}}}) {
        SCOPED_TRACE(c.scheme);
        SbWingedEdge mesh;
        StripModel::cubeStrips().buildInto(mesh);
        mesh.subdivideAdaptive(c.scheme, c.steps, true);
        EXPECT_EQ(counts(mesh), c.after);
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    }
}

TEST(SbWEAdaptive, FlatSquareAndHinges)
{
    // A flat square: nothing is marked, nothing changes.
    SbWingedEdge flat;
    StripModel::square().buildInto(flat);
    const auto before = fingerprint(flat.objects.front());
    const std::vector<SbVec3f> at = positions(flat.objects.front());
    flat.subdivideAdaptive(LOOP, 3, true);
    EXPECT_EQ(fingerprint(flat.objects.front()), before);
    EXPECT_EQ(positions(flat.objects.front()).size(), at.size());
    for (std::size_t i = 0; i < at.size(); ++i)
        EXPECT_TRUE(near(positions(flat.objects.front())[i], at[i]));

    // Hinges: above 45 degrees A and B are split into four and C, beside B, is cut in two at the
    // point of the edge it shares with B; its corner off B stays where it was.
    struct Case {
        double degrees;
        int marked;
        MeshCounts after;
    };
    const Case cases[] = {
        {44.0, 0, {5, 7, 3}}, {45.0, 0, {5, 7, 3}}, {46.0, 2, {10, 19, 10}}, {90.0, 2, {10, 19, 10}},
    };
    for (std::int32_t scheme : {LOOP, BUTTERFLY}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.degrees) + (scheme == LOOP ? " Loop" : " Butterfly"));
            SbWingedEdge mesh;
            hinge(c.degrees).buildInto(mesh);
            SbWEObject& o = mesh.objects.front();
            SbWEAdaptive::markFacesByCriterion(o, DIHEDRAL_ANGLE, 45.0, nullptr, 0);
            EXPECT_EQ(markedCount(o), c.marked);
            o.clearFaceFlags();
            mesh.subdivideAdaptive(scheme, 1, true);
            EXPECT_EQ(counts(mesh), c.after);
            EXPECT_TRUE(WingedEdgeChecker::check(mesh));
            EXPECT_TRUE(vertexAt(mesh.objects.front(), SbVec3f(1, 1, 0)));
        }
    }
    // Criterion 17 is the same as 0, and the threshold counts in degrees.
    SbWingedEdge mesh;
    hinge(60.0).buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    for (auto [criterion, threshold, marked] : {std::tuple{NORMAL_ANGLE, 45.0, 2}, std::tuple{NORMAL_ANGLE, 59.0, 2},
                                                std::tuple{NORMAL_ANGLE, 61.0, 0}, std::tuple{DIHEDRAL_ANGLE, 61.0, 0}}) {
        SbWEAdaptive::markFacesByCriterion(o, criterion, threshold, nullptr, 0);
        EXPECT_EQ(markedCount(o), marked) << criterion << " at " << threshold;
    }
    const std::vector<double> angles = SbWEAdaptive::dihedralAngleValues(o);
    double largest = 0;
    for (double a : angles)
        largest = std::max(largest, a);
    EXPECT_NEAR(largest, M_PI / 3, 1e-6);
}

TEST(SbWEAdaptive, SchemesStepsAndCompaction)
{
    // Compaction hands every edge a fresh record whose silhouette stamp is 0.
    struct Case {
        const char* name;
        std::int32_t scheme;
        std::int32_t steps;
        MeshCounts after;
        bool compacted;
    };
    const Case cases[] = {
        {"no steps", LOOP, 0, {8, 18, 12}, false},
        {"negative steps", LOOP, -2, {8, 18, 12}, true},
        {"Catmull-Clark code", CATMULL_CLARK, 2, {8, 18, 12}, false},
        {"unknown code", 7, 2, {8, 18, 12}, false},
        {"Loop", LOOP, 1, {26, 72, 48}, true},
        {"Butterfly", BUTTERFLY, 1, {26, 72, 48}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge mesh;
        StripModel::cubeStrips().buildInto(mesh);
        StripModel::cubeStrips().buildInto(mesh, 1);
        for (SbWEObject& o : mesh.objects)
            o.edges.front().silhouetteStamp = 5;
        mesh.subdivideAdaptive(c.scheme, c.steps, true);
        for (const SbWEObject& o : mesh.objects) {
            EXPECT_EQ(counts(o), c.after);
            EXPECT_EQ(o.edges.front().silhouetteStamp, c.compacted ? 0 : 5);
        }
        EXPECT_TRUE(WingedEdgeChecker::check(mesh));
    }
    // Without smoothing the new points are edge midpoints and the corners stay.
    SbWingedEdge mesh;
    StripModel::cubeStrips().buildInto(mesh);
    mesh.subdivideAdaptive(LOOP, 1, false);
    for (const SbWEVertex& v : mesh.objects.front().vertices)
        EXPECT_FLOAT_EQ(std::max({std::fabs(v.position[0]), std::fabs(v.position[1]), std::fabs(v.position[2])}), 1);
}

TEST(SbWEAdaptive, RandomCriterionMarksAboutHalf)
{
    SbWingedEdge mesh;
    StripModel::torus(60, 30).buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    std::srand(7);
    const std::vector<double> values = SbWEAdaptive::randomFaceValues(o);
    ASSERT_EQ(values.size(), o.faces.size());
    double sum = 0;
    for (double v : values) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
        sum += v;
    }
    EXPECT_NEAR(sum / double(values.size()), 0.5, 0.03);
    // The threshold is not consulted; every pass draws anew.
    for (double threshold : {0.0, 45.0, 0.9}) {
        SbWEAdaptive::markFacesByCriterion(o, RANDOM_FACES, threshold, nullptr, 0);
        EXPECT_NEAR(double(markedCount(o)) / double(o.faces.size()), 0.5, 0.03) << threshold;
    }
}

TEST(SbWEAdaptive, ViewAngleCriterion)
{
    // Faces turned 0, 30, 60 and 80 degrees away from the viewer: with t = 45 the faces seen at
    // more than 45 degrees from head-on are marked, with t = 20 those beyond 70 degrees.
    SbWingedEdge mesh;
    tiles({SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(2, 0, 0), SbVec3f(3, 0, 0)},
          {tilted(0), tilted(-30), tilted(60), tilted(80)})
        .buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    SbWEAdaptiveData data;
    const SbViewVolume down = orthographicDown();
    data.view = &down;
    auto marks = [&](double t) {
        SbWEAdaptive::markFacesByCriterion(o, VIEW_ANGLE, t, &data, 0);
        std::vector<bool> out;
        for (const SbWEFace& f : o.faces)
            out.push_back(isMarked(f));
        return out;
    };
    EXPECT_EQ(marks(45), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(marks(20), (std::vector<bool>{false, false, false, true}));
    const std::vector<double> values = SbWEAdaptive::viewAngleValues(o, down);
    const double expected[] = {0, 30, 60, 80};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(values[i], expected[i] * M_PI / 180, 1e-4) << i;

    // A perspective view measures from the eye: level faces off to the side are seen obliquely.
    SbWingedEdge level;
    tiles({SbVec3f(0, 0, 0), SbVec3f(5, 0, 0), SbVec3f(0, 20, 0)}, {SbVec3f(0, 0, 1), SbVec3f(0, 0, 1), SbVec3f(0, 0, 1)})
        .buildInto(level);
    const SbViewVolume eye = perspectiveFrom(SbVec3f(0, 0, 10));
    data.view = &eye;
    SbWEAdaptive::markFacesByCriterion(level.objects.front(), VIEW_ANGLE, 45, &data, 0);
    std::vector<bool> marked;
    for (const SbWEFace& f : level.objects.front().faces)
        marked.push_back(isMarked(f));
    EXPECT_EQ(marked, (std::vector<bool>{false, false, true}));

    // Without a view nothing changes.
    o.clearFaceFlags();
    o.faces.front().flags = SbWEFaceFlags::MARKED;
    SbWEAdaptive::markFacesByCriterion(o, VIEW_ANGLE, 45, nullptr, 0);
    data.view = nullptr;
    SbWEAdaptive::markFacesByCriterion(o, VIEW_ANGLE, 45, &data, 0);
    EXPECT_EQ(markedCount(o), 1);
}

TEST(SbWEAdaptive, SilhouetteCriterion)
{
    // On a sphere, against the facing of the faces computed here: every face beside an edge
    // between a facing and a turned-away face is marked, no other; whole flag words say which
    // faces face the viewer.
    const SbViewVolume views[] = {orthographicDown(), perspectiveFrom(SbVec3f(0.5f, 0, 3))};
    for (const SbViewVolume& view : views) {
        SCOPED_TRACE(view.getProjectionType());
        SbWingedEdge mesh;
        StripModel::icosphere(1.0f, 2).buildInto(mesh);
        SbWEObject& o = mesh.objects.front();
        for (SbWEFace& f : o.faces)
            f.flags = SbWEFaceFlags::MARKED | 8u;
        SbWEAdaptiveData data;
        data.view = &view;
        SbWEAdaptive::markFacesByCriterion(o, SILHOUETTE_EDGES, 0.0, &data, 0);

        const bool perspective = view.getProjectionType() == SbViewVolume::PERSPECTIVE;
        auto facing = [&](const SbWEFace& f) {
            SbVec3f d = perspective ? f.edges.front()->vertex1->position - view.getProjectionPoint()
                                    : view.getProjectionDirection();
            d.normalize();
            return f.normal.dot(d) <= 0;
        };
        std::set<const SbWEFace*> beside;
        for (const SbWEEdge& e : o.edges)
            if (facing(*e.face1) != facing(*e.face2)) {
                beside.insert(e.face1);
                beside.insert(e.face2);
            }
        EXPECT_GT(beside.size(), 20u);
        for (const SbWEFace& f : o.faces) {
            EXPECT_EQ(isMarked(f), beside.count(&f) == 1) << f.id;
            EXPECT_EQ(f.flags & ~SbWEFaceFlags::MARKED, facing(f) ? SbWEFaceFlags::FACES_VIEWER : 0u) << f.id;
        }
    }
}

TEST(SbWEAdaptive, PatchDeviationCriterion)
{
    // Zero on a flat field, positive everywhere on a sphere and larger on a smaller one, largest
    // at a fold.
    auto values = [](const StripModel& model) {
        SbWingedEdge mesh;
        model.buildInto(mesh);
        return SbWEAdaptive::patchDeviationValues(mesh.objects.front());
    };
    for (double v : values(StripModel::heightField(3, 0.5f, [](float, float) { return 0.0f; })))
        EXPECT_NEAR(v, 0.0, 1e-6);
    const std::vector<double> large = values(StripModel::icosphere(1.0f, 2));
    const std::vector<double> small = values(StripModel::icosphere(0.5f, 2));
    double meanLarge = 0, meanSmall = 0;
    for (std::size_t i = 0; i < large.size(); ++i) {
        EXPECT_GT(large[i], 0.0);
        meanLarge += large[i];
        meanSmall += small[i];
    }
    EXPECT_NEAR(meanSmall / meanLarge, 0.5, 1e-3); // the measure is a length: it scales with the model

    // A fold along x = 0 in a height field: an edge bends when one of its triangles touches the
    // fold and stays flat otherwise; a threshold between marks the faces at the fold and leaves
    // those a cell away from it.
    SbWingedEdge fold;
    StripModel::heightField(3, 0.5f, [](float x, float) { return std::fabs(x) * 1.5f; }).buildInto(fold);
    SbWEObject& o = fold.objects.front();
    const std::vector<double> v = SbWEAdaptive::patchDeviationValues(o);
    auto nearest = [](const SbWEFace* f) {
        float x = 10;
        for (const SbWEVertex* p : f->ringWalk())
            x = std::min(x, std::fabs(p->position[0]));
        return x;
    };
    for (const SbWEEdge& e : o.edges) {
        if (e.isBorder()) {
            EXPECT_EQ(v[e.id], 0.0);
        } else if (nearest(e.face1) == 0 || nearest(e.face2) == 0) {
            EXPECT_GT(v[e.id], 0.01) << e.id;
        } else {
            EXPECT_NEAR(v[e.id], 0.0, 1e-6) << e.id;
        }
    }
    SbWEAdaptive::markFacesByCriterion(o, PATCH_DEVIATION, 0.005, nullptr, 0);
    for (const SbWEFace& f : o.faces) {
        if (nearest(&f) == 0) {
            EXPECT_TRUE(isMarked(f)) << f.id;
        } else if (nearest(&f) >= 1) {
            EXPECT_FALSE(isMarked(f)) << f.id;
        }
    }
}

TEST(SbWEAdaptive, ProximityCriterion)
{
    // A flat strip of faces along x and a small object at its start: faces within radius / k of
    // the other object's centre are marked, so the zone shrinks with the step number.
    SbWingedEdge mesh;
    StripModel::heightField(8, 0.5f, [](float, float) { return 0.0f; }).buildInto(mesh, 0);
    tiles({SbVec3f(-4, 0, 0.5f)}, {SbVec3f(0, 0, 1)}, 0.1f).buildInto(mesh, 1);
    SbWEObject& field = mesh.objects.front();
    const SbVec3f centre = [&] {
        SbVec3f sum(0, 0, 0);
        int n = 0;
        for (const SbWEEdge& e : mesh.objects.back().edges) {
            sum += e.vertex1->position + e.vertex2->position;
            n += 2;
        }
        return sum / float(n);
    }();
    SbWEAdaptiveData data;
    data.objects = &mesh.objects;
    data.proximity = {{1, 3.0}, {9, 100.0}}; // no object 9: that pair is left out
    int previous = int(field.faces.size()) + 1;
    for (std::int32_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const double r = 3.0 / (step + 1);
        SbWEAdaptive::markFacesByCriterion(field, OBJECT_PROXIMITY, 0.0, &data, step);
        const std::vector<double> values =
            SbWEAdaptive::objectProximityValues(field, mesh.objects, data.proximity, step + 1);
        for (const SbWEFace& f : field.faces) {
            SbVec3f c(0, 0, 0);
            for (const SbWEEdge* e : f.edges)
                c += e->vertex1->position + e->vertex2->position;
            c /= float(2 * f.edges.size());
            const double d = (c - centre).length();
            EXPECT_EQ(isMarked(f), d < r) << f.id;
            EXPECT_NEAR(values[f.id], d < r ? (r - d) / r : 0.0, 1e-5);
        }
        EXPECT_LT(markedCount(field), previous);
        previous = markedCount(field);
    }
    // A pair naming the object itself marks all of it; the threshold applies to (r - d) / r.
    data.proximity = {{0, 0.5}};
    SbWEAdaptive::markFacesByCriterion(field, OBJECT_PROXIMITY, 0.99, &data, 0);
    EXPECT_EQ(markedCount(field), int(field.faces.size()));
    data.proximity = {{1, 3.0}};
    SbWEAdaptive::markFacesByCriterion(field, OBJECT_PROXIMITY, 0.5, &data, 0);
    for (const SbWEFace& f : field.faces) {
        SbVec3f c(0, 0, 0);
        for (const SbWEEdge* e : f.edges)
            c += e->vertex1->position + e->vertex2->position;
        c /= float(2 * f.edges.size());
        EXPECT_EQ(isMarked(f), (c - centre).length() < 1.5f) << f.id;
    }
    // Without the object list nothing changes.
    const int before = markedCount(field);
    data.objects = nullptr;
    SbWEAdaptive::markFacesByCriterion(field, OBJECT_PROXIMITY, 0.0, &data, 0);
    EXPECT_EQ(markedCount(field), before);
}

TEST(SbWEAdaptive, MeanEdgeLengthAndCodesWithoutValues)
{
    // Right triangles with legs 1, 2 and 3: mean edge lengths 1.14, 2.28 and 3.41.
    std::vector<SbVec3f> points;
    std::vector<std::array<int, 3>> tris;
    for (int s = 1; s <= 3; ++s) {
        const float x = float(10 * s);
        const int base = int(points.size());
        points.insert(points.end(), {SbVec3f(x, 0, 0), SbVec3f(x + float(s), 0, 0), SbVec3f(x, float(s), 0)});
        tris.push_back({{base, base + 1, base + 2}});
    }
    SbWingedEdge mesh;
    StripModel::triangles(points, tris).buildInto(mesh);
    SbWEObject& o = mesh.objects.front();
    auto marks = [&](std::int32_t criterion, const SbWEAdaptiveData* data) {
        SbWEAdaptive::markFacesByCriterion(o, criterion, 0.5, data, 0);
        std::vector<bool> out;
        for (const SbWEFace& f : o.faces)
            out.push_back(isMarked(f));
        return out;
    };
    SbWEAdaptiveData data;
    for (auto [length, expected] : {std::pair{1.5, std::vector<bool>{false, true, true}},
                                    std::pair{3.0, std::vector<bool>{false, false, true}},
                                    std::pair{0.5, std::vector<bool>{true, true, true}}}) {
        data.meanEdgeLength = length;
        EXPECT_EQ(marks(MEAN_EDGE_LENGTH, &data), expected) << length;
    }
    // Codes without values, and the length criterion without its length, keep the marks.
    data.meanEdgeLength = 3.0;
    const std::vector<bool> kept = marks(MEAN_EDGE_LENGTH, &data);
    data.meanEdgeLength.reset();
    for (std::int32_t code : {NO_VALUES, MEAN_EDGE_LENGTH, 1, 13, 22, -1}) {
        EXPECT_EQ(marks(code, &data), kept) << code;
        EXPECT_EQ(marks(code, nullptr), kept) << code;
    }
}

TEST(SbWEAdaptive, DihedralMarksFollowTheAngleValues)
{
    // The marks of criteria 0 and 17 against the published angle values: a face is marked when
    // one of its two-sided edges bends by more than the threshold (angles within 1e-6 radians
    // of it count as equal), for thresholds inside and outside [0, 180] degrees.
    const auto wavy = [](float x, float y) { return 0.4f * std::sin(2.0f * x) * std::cos(3.0f * y); };
    const StripModel models[] = {StripModel::heightField(4, 0.5f, wavy), StripModel::icosphere(1.0f, 1),
                                 StripModel::cubeStrips()};
    for (const StripModel& model : models)
        for (const int criterion : {DIHEDRAL_ANGLE, NORMAL_ANGLE})
            for (const double t : {-10.0, 0.0, 5.0, 12.5, 45.0, 90.0, 180.0, 270.0}) {
                SCOPED_TRACE("criterion " + std::to_string(criterion) + " at " + std::to_string(t));
                SbWingedEdge mesh;
                model.buildInto(mesh);
                SbWEObject& o = mesh.objects.front();
                const std::vector<double> values = SbWEAdaptive::dihedralAngleValues(o);
                std::set<const SbWEFace*> expected;
                for (const SbWEEdge& e : o.edges)
                    if (e.face1 && e.face2 && values[e.id] > t * M_PI / 180.0 + 1e-6) {
                        expected.insert(e.face1);
                        expected.insert(e.face2);
                    }
                SbWEAdaptive::markFacesByCriterion(o, criterion, t, nullptr, 0);
                std::set<const SbWEFace*> got;
                for (const SbWEFace& f : o.faces)
                    if (isMarked(f))
                        got.insert(&f);
                EXPECT_EQ(got, expected);
            }
}
