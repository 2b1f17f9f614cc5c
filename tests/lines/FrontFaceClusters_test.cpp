// The perspective front-face search with culled clusters against a brute-force scan of every
// face and interior edge, frame by frame over a slow orbit and sudden jumps of the eye: the front
// flags in the face records and the silhouette edges must agree on every frame, however little
// was written or tested.
#include "StripModel.h"

#include "base/wingededge/SbWEFaceFlags.h"
#include "base/wingededge/SbWingedEdge.h"
#include "lines/FrontFaceClusters.h"
#include "lines/SilhouetteObjectArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Prepared {
    SbWingedEdge mesh;
    SilhouetteObjectArrays arrays;
    FrontFaceClusters clusters;
    HugeVector<SbVec3f> corners;

    explicit Prepared(const StripModel& model)
    {
        model.buildInto(mesh);
        arrays.build(mesh.objects.front(), -1.0);
        HugeVector<FrontFaceClusters::Plane> planes;
        arrays.planes(planes, corners);
        clusters.build(arrays.faces, planes, corners, arrays.pairs);
    }
};

// The eye on a tilted orbit at one degree a frame.
SbVec3f orbit(int frame, float radius)
{
    const double a = frame * M_PI / 180.0;
    const SbVec3f u(0.8f, 0.36f, 0.48f), w(-0.6f, 0.48f, 0.64f);
    return (u * float(std::cos(a)) + w * float(std::sin(a))) * radius;
}

// Compares one search with the scan: the face records' front flags and the edge list.  Faces
// within rounding of facing the eye edge-on may go either way.
void expectScan(Prepared& p, const SbVec3f& eye, const std::string& what)
{
    std::vector<std::int32_t> edges;
    p.clusters.search(eye, edges);
    const size_t n = p.arrays.faces.size();
    std::vector<int> front(n);
    std::vector<bool> edgeOn(n);
    int wrongFlags = 0;
    for (size_t f = 0; f < n; ++f) {
        SbVec3f toEye = eye - p.corners[f];
        const float distance = toEye.length();
        toEye.normalize();
        const float s = p.arrays.faces[f]->normal.dot(toEye);
        front[f] = s > 0.0f;
        edgeOn[f] = std::fabs(s) < 1e-5f * (1.0f + eye.length() / std::max(distance, 1e-6f));
        const bool flag = (p.arrays.faces[f]->flags & SbWEFaceFlags::FRONT) != 0;
        if (!edgeOn[f] && flag != bool(front[f]))
            ++wrongFlags;
    }
    EXPECT_EQ(wrongFlags, 0) << what;
    std::vector<bool> found(p.arrays.pairs.size(), false);
    for (size_t i = 0; i < edges.size(); ++i) {
        found[edges[i]] = true;
        if (i > 0) {
            EXPECT_LT(edges[i - 1], edges[i]) << what << ": edges in increasing order";
        }
    }
    int missing = 0, extra = 0;
    for (size_t e = 0; e < p.arrays.pairs.size(); ++e) {
        const FacePair& pair = p.arrays.pairs[e];
        if (pair.a < 0 || pair.b < 0) {
            extra += found[e] ? 1 : 0; // border edges are not the search's
            continue;
        }
        if (edgeOn[pair.a] || edgeOn[pair.b])
            continue;
        const bool silhouette = front[pair.a] != front[pair.b];
        missing += silhouette && !found[e];
        extra += !silhouette && found[e];
    }
    EXPECT_EQ(missing, 0) << what;
    EXPECT_EQ(extra, 0) << what;
}

} // namespace

TEST(FrontFaceClusters, AgreesWithTheScanFrameByFrame)
{
    struct Case {
        const char* name;
        StripModel model;
        float radius;
    };
    const Case cases[] = {{"torus", StripModel::torus(60, 120), 7.0f},
                          {"sphere", StripModel::sphere(160, 60), 3.5f}};
    for (const Case& c : cases) {
        Prepared p(c.model);
        ASSERT_GT(p.clusters.regionCount(), 8u) << c.name;
        // A slow orbit: after the first frame only what changes is written.
        size_t tested = 0, written = 0, frames = 0;
        for (int frame = 0; frame < 60; ++frame) {
            expectScan(p, orbit(frame, c.radius), std::string(c.name) + " orbit frame " +
                                                      std::to_string(frame));
            if (frame > 0) {
                tested += p.clusters.work().facesTested;
                written += p.clusters.work().flagsWritten;
                ++frames;
            }
        }
        // Whole clusters are decided by their bounds, and a degree changes few faces.
        EXPECT_LT(tested / frames, p.clusters.faceCount() / 2) << c.name;
        EXPECT_LT(written / frames, p.clusters.faceCount() / 20) << c.name;
        // Jumps: inside the torus's hole or the sphere, on the axis, far off, close to the
        // surface, and back to the orbit.
        const SbVec3f jumps[] = {SbVec3f(0, 0, 0.1f),   SbVec3f(0, 0, 40),    SbVec3f(1e4f, 3, -2),
                                 SbVec3f(0, 2.55f, 0),  SbVec3f(1.02f, 0, 0), SbVec3f(0, 0, -3),
                                 orbit(10, c.radius),   orbit(11, c.radius)};
        for (const SbVec3f& eye : jumps)
            expectScan(p, eye,
                       std::string(c.name) + " jump to (" + std::to_string(eye[0]) + ", " +
                           std::to_string(eye[1]) + ", " + std::to_string(eye[2]) + ")");
    }
}

TEST(FrontFaceClusters, WritesEveryRecordAgainAfterInvalidate)
{
    Prepared p(StripModel::torus(40, 80));
    expectScan(p, orbit(0, 7.0f), "first");
    expectScan(p, orbit(1, 7.0f), "second");
    // Someone else wrote the records meanwhile.
    for (SbWEFace* f : p.arrays.faces)
        f->flags = SbWEFaceFlags::FRONT | SbWEFaceFlags::CHUNK_TRIANGLE;
    p.clusters.invalidate();
    expectScan(p, orbit(1, 7.0f), "after invalidate");
    for (SbWEFace* f : p.arrays.faces)
        EXPECT_EQ(f->flags & SbWEFaceFlags::CHUNK_TRIANGLE, 0u);
}

// Faces whose record's front flag disagrees with the plane test from the eye, leaving out those
// within rounding of facing it edge-on.
int wrongFrontFlags(const HugeVector<SbWEFace*>& faces, const SbVec3f& eye)
{
    int wrong = 0;
    for (const SbWEFace* f : faces) {
        FrontFaceClusters::Plane plane;
        SbVec3f corner;
        FrontFaceClusters::planeOf(*f, plane, corner);
        SbVec3f toEye = eye - corner;
        const float distance = toEye.length();
        toEye.normalize();
        const float s = f->normal.dot(toEye);
        if (std::fabs(s) < 1e-5f * (1.0f + eye.length() / std::max(distance, 1e-6f)))
            continue;
        wrong += ((f->flags & SbWEFaceFlags::FRONT) != 0) != (s > 0.0f);
    }
    return wrong;
}

// The build from the face records alone (as the silhouette node makes it) lays out the same
// clusters as the build from planes made beforehand: every search tests and writes the same, and
// finds the same edges.  The meshes have more faces than one batch of record writes, so the first
// search and the jumps write their flags in several batches.
TEST(FrontFaceClusters, BuildsTheSameClustersFromTheRecordsAlone)
{
    struct Case {
        const char* name;
        StripModel model;
        float radius;
    };
    const Case cases[] = {{"torus", StripModel::torus(100, 200), 7.0f},
                          {"sphere", StripModel::sphere(200, 100), 3.5f}};
    for (const Case& c : cases) {
        Prepared given(c.model);
        SbWingedEdge mesh;
        c.model.buildInto(mesh);
        SilhouetteObjectArrays arrays;
        arrays.build(mesh.objects.front(), -1.0);
        const HugeVector<SbWEFace*> faces = arrays.faces;
        FrontFaceClusters fromRecords;
        fromRecords.build(std::move(arrays.faces), std::move(arrays.pairs));
        ASSERT_GT(fromRecords.faceCount(), 2u * 16384u) << c.name;
        EXPECT_EQ(fromRecords.clusterCount(), given.clusters.clusterCount()) << c.name;
        EXPECT_EQ(fromRecords.regionCount(), given.clusters.regionCount()) << c.name;

        std::vector<SbVec3f> eyes;
        for (int frame = 0; frame < 20; ++frame)
            eyes.push_back(orbit(frame, c.radius));
        eyes.push_back(-orbit(19, c.radius)); // most faces turn
        eyes.push_back(SbVec3f(0, 0, 0.1f));
        eyes.push_back(orbit(0, c.radius));
        for (size_t i = 0; i < eyes.size(); ++i) {
            const std::string what = std::string(c.name) + " eye " + std::to_string(i);
            std::vector<std::int32_t> ours, expected;
            fromRecords.search(eyes[i], ours);
            given.clusters.search(eyes[i], expected);
            EXPECT_EQ(ours, expected) << what;
            const FrontFaceClusters::Work& a = fromRecords.work();
            const FrontFaceClusters::Work& b = given.clusters.work();
            EXPECT_EQ(a.boundsTested, b.boundsTested) << what;
            EXPECT_EQ(a.facesTested, b.facesTested) << what;
            EXPECT_EQ(a.edgesTested, b.edgesTested) << what;
            EXPECT_EQ(a.flagsWritten, b.flagsWritten) << what;
            if (i == 0) {
                EXPECT_EQ(a.flagsWritten, fromRecords.faceCount()) << what;
            }
            EXPECT_EQ(wrongFrontFlags(faces, eyes[i]), 0) << what;
        }
    }
}
