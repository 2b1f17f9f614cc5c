// The orthographic Gauss-map search, with per-face lists and with cells, against the exact facing
// test applied to every interior edge: the map may only save work, never change the answer, on
// views in general position and on views along or a hair off the cube's axes, face diagonals and
// corner directions, where the view's great circle runs through cube corners and along cube edges.
#include "StripModel.h"

#include "base/wingededge/SbWingedEdge.h"
#include "lines/GaussArcMap.h"
#include "lines/SilhouetteObjectArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<SbVec3f> views()
{
    std::vector<SbVec3f> out;
    const SbVec3f tilt(0.267f, 0.535f, 0.802f);
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) {
                if (!x && !y && !z)
                    continue;
                SbVec3f d{float(x), float(y), float(z)};
                d.normalize();
                SbVec3f axis = d.cross(tilt);
                axis.normalize();
                const SbVec3f side = axis.cross(d);
                for (double off : {0.0, 3e-8, 1e-6, 1e-5, 1e-3}) {
                    SbVec3f v = d * float(std::cos(off)) + side * float(std::sin(off));
                    v.normalize();
                    out.push_back(v);
                }
            }
    for (int frame = 0; frame < 40; ++frame) { // general position
        const double a = frame * 9.0 * M_PI / 180.0;
        SbVec3f v = SbVec3f(0.8f, 0.36f, 0.48f) * float(std::cos(a)) +
                    SbVec3f(-0.6f, 0.48f, 0.64f) * float(std::sin(a));
        v.normalize();
        out.push_back(v);
    }
    return out;
}

} // namespace

TEST(GaussArcMap, ListsAndCellsFindExactlyTheEdgesOfTheFacingTest)
{
    struct Case {
        const char* name;
        StripModel model;
    };
    const Case cases[] = {{"torus", StripModel::torus(90, 120)},
                          {"sphere", StripModel::sphere(120, 60)},
                          {"icosphere", StripModel::icosphere(1.0f, 4)},
                          // Many zero-length arcs (faces of one column share their normal), all
                          // of them on the midlines of four cube faces.
                          {"cylinder", StripModel::cylinder(1.0f, 96, 30, 3.0f)}};
    const std::vector<SbVec3f> directions = views();
    for (const Case& c : cases) {
        SbWingedEdge mesh;
        c.model.buildInto(mesh);
        SilhouetteObjectArrays arrays;
        arrays.build(mesh.objects.front(), -1.0);
        const HugeVector<SbVec3f> normals = arrays.normals();
        for (bool cells : {false, true}) {
            GaussArcMap map;
            map.build(normals, arrays.pairs, arrays.directions(), cells);
            ASSERT_EQ(map.usesCells(), cells);
            GaussArcMap::View view;
            std::vector<std::int32_t> got, expected;
            size_t tested = 0, interior = 0;
            for (const SbVec3f& d : directions) {
                view.set(d);
                map.search(view, got);
                std::sort(got.begin(), got.end());
                expected.clear();
                interior = 0;
                for (size_t e = 0; e < arrays.pairs.size(); ++e) {
                    const FacePair& p = arrays.pairs[e];
                    if (p.a < 0 || p.b < 0)
                        continue;
                    ++interior;
                    if (GaussArcMap::opposite(normals[p.a], normals[p.b], d))
                        expected.push_back(std::int32_t(e));
                }
                EXPECT_EQ(got, expected) << c.name << (cells ? " cells" : " lists") << " view ("
                                         << d[0] << ", " << d[1] << ", " << d[2] << ")";
                tested += map.work().edgesTested;
            }
            // The map proposes a small part of the edges, each once.
            EXPECT_LT(tested / directions.size(), interior / 4) << c.name;
        }
    }
}

// The node builds the map from the edge records (normals through the faces, directions through
// the vertices) and the pairs: it must be the map built from the flat arrays, edge for edge and
// in the same order, on closed meshes, an open height field (border edges) and lists and cells.
TEST(GaussArcMap, BuiltFromTheRecordsIsTheMapOfTheArrays)
{
    struct Case {
        const char* name;
        StripModel model;
    };
    const Case cases[] = {
        {"torus", StripModel::torus(60, 80)},
        {"icosphere", StripModel::icosphere(1.0f, 3)},
        {"height field", StripModel::heightField(40, 0.1f, [](float x, float y) {
             return 0.3f * std::sin(3.0f * x) * std::cos(2.0f * y);
         })}};
    const std::vector<SbVec3f> directions = views();
    for (const Case& c : cases) {
        SbWingedEdge mesh;
        c.model.buildInto(mesh);
        SilhouetteObjectArrays arrays;
        arrays.build(mesh.objects.front(), -1.0);
        for (bool cells : {false, true}) {
            GaussArcMap fromArrays, fromRecords;
            fromArrays.build(arrays.normals(), arrays.pairs, arrays.directions(), cells);
            HugeVector<FacePair> pairs = arrays.pairs;
            fromRecords.build(arrays.edges, std::move(pairs), cells);
            EXPECT_TRUE(pairs.empty()) << "the pairs are given up";
            EXPECT_EQ(fromRecords.pieceCount(), fromArrays.pieceCount()) << c.name;
            EXPECT_EQ(fromRecords.bytes(), fromArrays.bytes()) << c.name;
            GaussArcMap::View view;
            std::vector<std::int32_t> got, expected;
            for (const SbVec3f& d : directions) {
                view.set(d);
                fromArrays.search(view, expected);
                fromRecords.search(view, got);
                EXPECT_EQ(got, expected) << c.name << (cells ? " cells" : " lists") << " view ("
                                         << d[0] << ", " << d[1] << ", " << d[2] << ")";
            }
        }
    }
}

// The decision itself: a face seen exactly edge-on faces away, so of the edges around a wall
// parallel to the view only those where it meets a front face are silhouette edges.
TEST(GaussArcMap, AFaceSeenEdgeOnCountsAsFacingAway)
{
    const SbVec3f d(0, 0, -1);
    const SbVec3f front(0, 0, 1), wall(1, 0, 0), otherWall(0, 1, 0), back(0, 0, -1);
    const SbVec3f frontChamfer(float(std::sqrt(0.5)), 0, float(std::sqrt(0.5)));
    const SbVec3f backChamfer(float(std::sqrt(0.5)), 0, -float(std::sqrt(0.5)));
    EXPECT_TRUE(GaussArcMap::opposite(frontChamfer, wall, d));
    EXPECT_TRUE(GaussArcMap::opposite(wall, front, d));
    EXPECT_FALSE(GaussArcMap::opposite(wall, otherWall, d));
    EXPECT_FALSE(GaussArcMap::opposite(wall, wall, d));
    EXPECT_FALSE(GaussArcMap::opposite(wall, backChamfer, d));
    EXPECT_FALSE(GaussArcMap::opposite(back, wall, d));
    EXPECT_TRUE(GaussArcMap::opposite(front, back, d));
    EXPECT_FALSE(GaussArcMap::opposite(front, frontChamfer, d));
}
