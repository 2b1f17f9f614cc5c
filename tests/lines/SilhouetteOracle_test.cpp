// The extraction on a 50000-face sphere-like mesh (noisy, with holes, so it has sharp and border
// edges) against a brute-force scan written out here, over many random views.  The repairs are
// switched off; they change the result on purpose.
#include "SilhouetteRig.h"
#include "StripModel.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/LineModes.h"
#include "lines/SoGenerateSilhouette.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The oracle calls an edge sharp when its two face normals are more than 180 - 170 = 10 degrees
// apart; it must agree with the "sharpEdgesAngle 170" given to the rig below.
const float creaseAngle = 170.0f;

// All tests of this suite share one rig and its mesh, built once in SetUpTestSuite and released in
// TearDownTestSuite, so each test leaves the rig as the next one expects to find it.
class SilhouetteOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const TriangleModel sphere = TriangleModel::sphere(200, 126, 0.01f, 997);
        rig.reset(new SilhouetteRig(sphere.inventorText(), "sharpEdgesAngle 170"));
    }
    static void TearDownTestSuite() { rig.reset(); }
    void SetUp() override
    {
        // Mode 1 turns both repairs off, so the rig gives the raw extraction that the oracle
        // reproduces; TearDown puts them back to 0 for other suites.
        meshZigZagMode = triangleChunkMode = 1;
        cameraStaticMode = 0;
        // Reseeding before each test makes every test draw the same views whatever order the tests
        // run in.
        std::srand(2024);
        // Fails each test at once when the shared rig could not be built, instead of dereferencing
        // it.
        ASSERT_TRUE(rig && rig->valid());
    }
    void TearDown() override { meshZigZagMode = triangleChunkMode = 0; }

    // Rejection sampling: a point of the cube [-1, 1]^3 is kept only inside the shell 0.2 < length
    // < 1, so the normalized directions are spread evenly over the sphere and no tiny vector is
    // normalized; (0.1, 0.1, 0.1), of length 0.17, is drawn again.
    static SbVec3f randomDirection()
    {
        for (;;) {
            SbVec3f v(std::rand() / float(RAND_MAX) * 2 - 1, std::rand() / float(RAND_MAX) * 2 - 1,
                      std::rand() / float(RAND_MAX) * 2 - 1);
            const float l = v.length();
            if (l > 0.2f && l < 1.0f)
                return v / l;
        }
    }
    // Compares the rig's result with the oracle, leaving out edges within rounding of flipping.
    static void expectOracle(const EdgeKeys& got, const EdgeKeys& expected, const EdgeKeys& ambiguous,
                             const char* what, int view)
    {
        // Ambiguous edges are left out on both sides, so an edge within rounding of flipping
        // counts neither as missing nor as extra.
        int missing = 0, extra = 0;
        for (const EdgeKey& k : expected)
            if (!ambiguous.count(k) && !got.count(k))
                ++missing;
        for (const EdgeKey& k : got)
            if (!ambiguous.count(k) && !expected.count(k))
                ++extra;
        EXPECT_EQ(missing, 0) << what << " view " << view;
        EXPECT_EQ(extra, 0) << what << " view " << view;
    }

    static std::unique_ptr<SilhouetteRig> rig;
};
std::unique_ptr<SilhouetteRig> SilhouetteOracle::rig;

} // namespace

TEST_F(SilhouetteOracle, MeshHasBorderSharpAndManyFaces)
{
    // The winged-edge mesh is read only after a render.
    rig->lookOrthographic(SbVec3f(0, 0, -1));
    rig->render();
    ASSERT_NE(rig->mesh(), nullptr);
    EXPECT_GT(rig->mesh()->getNumFaces(), 40000);
    int border = 0, sharp = 0;
    // cos(10 degrees) is about 0.985: normals 15 degrees apart have a dot product of about 0.966,
    // below it, so their edge counts as sharp.
    const double cosSharp = std::cos((180.0 - creaseAngle) * M_PI / 180.0);
    for (const SbWEObject& o : rig->mesh()->objects)
        for (const SbWEEdge& e : o.edges) {
            // A border edge lacks one of its faces, so it is counted first and its normals are
            // never read.
            if (!e.face1 || !e.face2)
                ++border;
            else if (e.face1->normal.dot(e.face2->normal) < cosSharp)
                ++sharp;
        }
    // Both counts must be large so that the oracle tests below really meet border and sharp edges.
    EXPECT_GT(border, 100);
    EXPECT_GT(sharp, 100);
}

TEST_F(SilhouetteOracle, OrthographicMatchesTheBruteForceScan)
{
    // The mesh has more than 40000 faces, so this limit puts it in the cell search.
    rig->silhouette()->setLargeMeshFaceLimit(40000);
    for (int view = 0; view < 20; ++view) {
        const SbVec3f d = randomDirection();
        rig->lookOrthographic(d);
        rig->render();
        EdgeKeys ambiguous;
        const EdgeKeys expected = oracleEdges(*rig->mesh(), false, d, creaseAngle, &ambiguous);
        const EdgeKeys got = rig->edges();
        EXPECT_EQ(rig->unmatched, 0);
        expectOracle(got, expected, ambiguous, "cells", view);
    }
}

TEST_F(SilhouetteOracle, PerspectiveMatchesTheBruteForceScan)
{
    for (int view = 0; view < 20; ++view) {
        // The eye lies 2 to 6 units from the origin and looks at a random point within 0.3 of it.
        const SbVec3f eye = randomDirection() * (2.0f + 4.0f * std::rand() / float(RAND_MAX));
        rig->lookPerspective(eye, randomDirection() * 0.3f);
        rig->render();
        EdgeKeys ambiguous;
        // With perspective set, the oracle takes the eye position in place of a view direction.
        const EdgeKeys expected = oracleEdges(*rig->mesh(), true, eye, creaseAngle, &ambiguous);
        expectOracle(rig->edges(), expected, ambiguous, "perspective", view);
    }
}

TEST_F(SilhouetteOracle, BothOrthographicSearchesFindTheSameEdges)
{
    for (int view = 0; view < 8; ++view) {
        const SbVec3f d = randomDirection();
        rig->lookOrthographic(d);
        rig->silhouette()->setLargeMeshFaceLimit(INT_MAX); // per-face lists
        rig->render();
        const EdgeKeys lists = rig->edges();
        rig->silhouette()->setLargeMeshFaceLimit(0); // cell lists
        rig->render();
        const EdgeKeys cells = rig->edges();
        // The two searches must agree exactly, ambiguous edges included; only the comparison with
        // the oracle leaves those out.
        EXPECT_EQ(lists, cells) << "view " << view;
        EdgeKeys ambiguous;
        expectOracle(lists, oracleEdges(*rig->mesh(), false, d, creaseAngle, &ambiguous), ambiguous,
                     "lists", view);
    }
    // Puts back the limit the other tests of the shared rig use.
    rig->silhouette()->setLargeMeshFaceLimit(40000);
}

namespace {

// Views exactly along, and a hair off, every axis, cube-face diagonal and cube-corner direction of
// the Gauss-map cube: the great circle of the view then runs through cube corners or along cube
// edges.  A torus's faces are arranged symmetrically about the axes, so many edges have arcs on or
// next to those cube edges.
std::vector<SbVec3f> cubeSymmetryDirections()
{
    // The 26 nonzero combinations of -1, 0 and 1: 6 axes, 12 face diagonals and 8 corners.
    std::vector<SbVec3f> directions;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z)
                if (x || y || z) {
                    SbVec3f d{float(x), float(y), float(z)};
                    d.normalize();
                    directions.push_back(d);
                }
    return directions;
}

// d turned by `angle` about a fixed axis perpendicular to it.
SbVec3f turned(const SbVec3f& d, double angle)
{
    // The fixed vector is parallel to none of the 26 table directions, so the cross product is
    // never zero and the axis can be normalized.
    SbVec3f axis = d.cross(SbVec3f(0.267f, 0.535f, 0.802f));
    axis.normalize();
    // axis and d are unit and perpendicular, so side is a unit vector perpendicular to d and r is
    // d turned by exactly `angle`; at 1e-3 it moves about 1e-3.
    const SbVec3f side = axis.cross(d);
    SbVec3f r = d * float(std::cos(angle)) + side * float(std::sin(angle));
    r.normalize();
    return r;
}

class SilhouetteAxisViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        meshZigZagMode = triangleChunkMode = 1;
        cameraStaticMode = 0;
    }
    void TearDown() override { meshZigZagMode = triangleChunkMode = 0; }

    // Every view of the table, with the given face limit for the cell search, against the oracle.
    static void expectAllViews(SilhouetteRig& rig, int faceLimit, const char* what)
    {
        rig.silhouette()->setLargeMeshFaceLimit(faceLimit);
        for (const SbVec3f& axis : cubeSymmetryDirections())
            for (double off : {0.0, 3e-8, 1e-5, 1e-3}) {
                const SbVec3f d = turned(axis, off);
                rig.lookOrthographic(d);
                rig.render();
                EdgeKeys ambiguous;
                const EdgeKeys expected = oracleEdges(*rig.mesh(), false, d, 0.0, &ambiguous, 1e-4f);
                const EdgeKeys got = rig.edges();
                int missing = 0, extra = 0;
                for (const EdgeKey& k : expected)
                    if (!ambiguous.count(k) && !got.count(k))
                        ++missing;
                for (const EdgeKey& k : got)
                    if (!ambiguous.count(k) && !expected.count(k))
                        ++extra;
                EXPECT_EQ(missing, 0) << what << " view (" << axis[0] << ", " << axis[1] << ", "
                                      << axis[2] << ") off by " << off;
                EXPECT_EQ(extra, 0) << what << " view (" << axis[0] << ", " << axis[1] << ", "
                                    << axis[2] << ") off by " << off;
            }
    }
};

} // namespace

TEST_F(SilhouetteAxisViews, TorusAboveTheLimitBothSearches)
{
    // 120 * 180 quads of two triangles each give the 43200 faces asserted below, above the limit
    // of 40000, so the first call uses the cell search and the second, with INT_MAX, the per-face
    // lists.
    SilhouetteRig rig(StripModel::torus(120, 180).inventorText(), "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    rig.render();
    ASSERT_NE(rig.mesh(), nullptr);
    ASSERT_EQ(rig.mesh()->getNumFaces(), 43200);
    expectAllViews(rig, 40000, "cells");
    expectAllViews(rig, INT_MAX, "lists");
}

TEST_F(SilhouetteAxisViews, TorusBelowTheLimit)
{
    // 60 * 90 * 2 = 10800 faces, below the limit, so even with 40000 the list search runs.
    SilhouetteRig rig(StripModel::torus(60, 90).inventorText(), "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    expectAllViews(rig, 40000, "lists");
}

TEST(SilhouetteManyObjects, SmallObjectsInTheCellSearchAndThePerspectiveSearch)
{
    // Many tetrahedra, each its own object, turned every way: in the cell search (face limit 0)
    // and the list search, orthographic and perspective, every object gives the edges of the
    // brute-force scan, and the objects come in order.
    meshZigZagMode = triangleChunkMode = 1;
    cameraStaticMode = 0;
    // A fixed seed keeps the placements and views the same on every run.
    std::srand(77);
    std::string text;
    const int count = 240;
    for (int i = 0; i < count; ++i) {
        StripModel t = StripModel::tetrahedron();
        // The axis's z part of 0.3 keeps it from being zero; the angle runs up to 6 radians.
        const SbRotation turn(SbVec3f(std::rand() / float(RAND_MAX) - 0.5f,
                                      std::rand() / float(RAND_MAX) - 0.5f, 0.3f),
                              float(std::rand()) / float(RAND_MAX) * 6.0f);
        // A grid 16 wide and 3 units apart: i from 0 to 239 gives x from -22.5 to 22.5 and y from
        // -21 to 21, centred on the origin.
        const SbVec3f at(float(i % 16) * 3.0f - 22.5f, float(i / 16) * 3.0f - 21.0f, 0.0f);
        for (SbVec3f& p : t.coordinates) {
            SbVec3f q;
            // Each point is halved, turned and then moved to its grid place.
            turn.multVec(p * 0.5f, q);
            p = q + at;
        }
        // Normals are only turned, since the halving and the move leave directions alone.
        for (SbVec3f& n : t.normals) {
            SbVec3f q;
            turn.multVec(n, q);
            n = q;
        }
        text += t.inventorText();
    }
    SilhouetteRig rig(text, "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    rig.render();
    ASSERT_NE(rig.mesh(), nullptr);
    // Each tetrahedron must become its own object, 240 in all.
    ASSERT_EQ(rig.mesh()->objects.size(), size_t(count));
    for (int limit : {0, INT_MAX}) {
        rig.silhouette()->setLargeMeshFaceLimit(limit);
        for (int view = 0; view < 4; ++view) {
            // Views lie near -z, with x and y parts each within 0.5 before normalizing.
            SbVec3f d(std::rand() / float(RAND_MAX) - 0.5f, std::rand() / float(RAND_MAX) - 0.5f,
                      -1.0f);
            d.normalize();
            rig.lookOrthographic(d, 60.0f);
            rig.render();
            EdgeKeys ambiguous;
            const EdgeKeys expected = oracleEdges(*rig.mesh(), false, d, 0.0, &ambiguous);
            const EdgeKeys got = rig.edges();
            EXPECT_GE(got.size(), size_t(3 * count)); // three or four edges each
            int missing = 0, extra = 0;
            for (const EdgeKey& k : expected)
                missing += !ambiguous.count(k) && !got.count(k);
            for (const EdgeKey& k : got)
                extra += !ambiguous.count(k) && !expected.count(k);
            EXPECT_EQ(missing, 0) << "limit " << limit << " view " << view;
            EXPECT_EQ(extra, 0) << "limit " << limit << " view " << view;
        }
    }
    for (int view = 0; view < 3; ++view) {
        // Three eyes 30 above the grid, at x = -7, 0 and 7, all looking at its centre.
        const SbVec3f eye(float(view) * 7.0f - 7.0f, 3.0f, 30.0f);
        rig.lookPerspective(eye, SbVec3f(0, 0, 0));
        rig.render();
        EdgeKeys ambiguous;
        const EdgeKeys expected = oracleEdges(*rig.mesh(), true, eye, 0.0, &ambiguous);
        const EdgeKeys got = rig.edges();
        EXPECT_GE(got.size(), size_t(3 * count));
        int missing = 0, extra = 0;
        for (const EdgeKey& k : expected)
            missing += !ambiguous.count(k) && !got.count(k);
        for (const EdgeKey& k : got)
            extra += !ambiguous.count(k) && !expected.count(k);
        EXPECT_EQ(missing, 0) << "perspective view " << view;
        EXPECT_EQ(extra, 0) << "perspective view " << view;
    }
    // This test has no fixture, so it puts the modes back to 0 itself.
    meshZigZagMode = triangleChunkMode = 0;
}
