// The Butterfly edge point with the rings prepared once per step against the plain walk around
// both ends, edge by edge and bit for bit, on meshes with irregular vertices, borders and a
// duplicated vertex id.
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
        bool duplicateId; // two vertices share an id: their ends must take the plain walk
    } cases[] = {
        {"icosphere (valences 5 and 6)", StripModel::icosphere(1.0f, 2), false},
        {"cube (valences 4 and 5)", StripModel::cube(), false},
        {"cube strips (valences 3 and 5)", StripModel::cubeStrips(), false},
        {"torus", StripModel::torus(12, 6), false},
        {"open cylinder (two borders)", StripModel::cylinder(1.0f, 10, 3, 2.0f), false},
        {"open fan (centre on the border)", StripModel::fan(7, 1.0f, 4.0f, wavy), false},
        {"height field (border corners)", StripModel::heightField(3, 0.5f, wavy), false},
        {"icosphere with a duplicated id", StripModel::icosphere(1.0f, 1), true},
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
