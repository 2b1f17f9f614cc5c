// The Butterfly edge point with the rings prepared once per step against the plain walk around
// both ends, edge by edge and bit for bit, on meshes with irregular vertices, borders and a
// duplicated vertex or edge id.
#include "base/wingededge/SbWingedEdge.h"
#include "base/wingededge/subdivision/SbWEButterflyMask.h"

#include "StripModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

bool sameBits(const SbVec3f& a, const SbVec3f& b)
{
    return std::memcmp(a.getValue(), b.getValue(), sizeof(float) * 3) == 0;
}

} // namespace

TEST(SbWEButterflyMask, PreparedRingsGiveThePlainWalksEdgePoints)
{
    const auto wavy = [](float x, float y) { return 0.3f * std::sin(2.0f * x) * std::cos(3.0f * y); };
    const struct {
        const char* name;
        StripModel model;
        bool duplicateId;     // two vertices share an id: their ends must take the plain walk
        bool duplicateEdgeId; // two edges share an id: neither may take the other's place in a ring
    } cases[] = {
        {"icosphere (valences 5 and 6)", StripModel::icosphere(1.0f, 2), false, false},
        {"cube (valences 4 and 5)", StripModel::cube(), false, false},
        {"cube strips (valences 3 and 5)", StripModel::cubeStrips(), false, false},
        {"torus", StripModel::torus(12, 6), false, false},
        {"open cylinder (two borders)", StripModel::cylinder(1.0f, 10, 3, 2.0f), false, false},
        {"open fan (centre on the border)", StripModel::fan(7, 1.0f, 4.0f, wavy), false, false},
        {"height field (border corners)", StripModel::heightField(3, 0.5f, wavy), false, false},
        {"icosphere with a duplicated id", StripModel::icosphere(1.0f, 1), true, false},
        {"icosphere with a duplicated edge id", StripModel::icosphere(1.0f, 1), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SbWingedEdge mesh;
        c.model.buildInto(mesh);
        SbWEObject& o = mesh.objects.front();
        o.triangulate();
        o.renumber();
        if (c.duplicateId)
            std::next(o.vertices.begin(), 3)->id = 2;
        if (c.duplicateEdgeId) {
            // Another edge from the first edge's vertex1 takes its id, so both claim one place
            // in that vertex's ring.
            SbWEEdge& first = o.edges.front();
            bool shared = false;
            for (SbWEEdge& e : o.edges)
                if (&e != &first && e.vertex1 == first.vertex1) {
                    e.id = first.id;
                    shared = true;
                    break;
                }
            ASSERT_TRUE(shared);
        }
        SbWEButterflyMask prepared, plain;
        prepared.prepare(o);
        int differ = 0;
        for (const SbWEEdge& e : o.edges)
            differ += !sameBits(prepared.edgePoint(e), plain.edgePoint(e));
        EXPECT_EQ(differ, 0);
        // Forgetting the rings falls back to the walk as well.
        prepared.forget();
        for (const SbWEEdge& e : o.edges)
            differ += !sameBits(prepared.edgePoint(e), plain.edgePoint(e));
        EXPECT_EQ(differ, 0);
    }
}
