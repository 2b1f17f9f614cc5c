// The line arrays: vertices carry the current values like immediate mode, only the values asked
// for are kept, consecutive primitives of one kind share a run, empty primitives are dropped,
// and every clear takes a new stamp.
#include "lines/LineArrays.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

TEST(LineArrays, VerticesCarryTheCurrentValues)
{
    LineArrays a;
    a.clear(LineArrays::COLORS | LineArrays::TEXTURE_COORDS);
    a.begin(GL_LINE_STRIP);
    a.color(SbVec4f(1, 0, 0, 1));
    a.texCoord(SbVec2f(0.5f, 0));
    a.vertex(SbVec3f(0, 0, 0));
    a.vertex(SbVec3f(1, 0, 0)); // the same colour and texture coordinate
    a.color(SbVec4f(0, 0, 1, 0.5f));
    a.normal(SbVec3f(1, 0, 0)); // not carried
    a.vertex(SbVec3f(2, 0, 0));
    a.end();
    ASSERT_EQ(a.positions().size(), 3u);
    EXPECT_EQ(a.colors(), (std::vector<SbVec4f>{SbVec4f(1, 0, 0, 1), SbVec4f(1, 0, 0, 1),
                                                SbVec4f(0, 0, 1, 0.5f)}));
    EXPECT_EQ(a.texCoords(), std::vector<SbVec2f>(3, SbVec2f(0.5f, 0)));
    EXPECT_TRUE(a.normals().empty());
    EXPECT_EQ(a.values(), unsigned(LineArrays::COLORS | LineArrays::TEXTURE_COORDS));
}

TEST(LineArrays, RunsOfOnePrimitiveKind)
{
    LineArrays a;
    a.clear(0);
    const struct {
        unsigned primitive;
        int vertices;
    } primitives[] = {{GL_TRIANGLE_STRIP, 4}, {GL_TRIANGLE_STRIP, 3}, {GL_TRIANGLE_FAN, 0},
                      {GL_TRIANGLE_FAN, 5}, {GL_TRIANGLE_STRIP, 1}, {GL_TRIANGLE_STRIP, 6}};
    for (const auto& p : primitives) {
        a.begin(p.primitive);
        for (int i = 0; i < p.vertices; ++i)
            a.vertex(SbVec3f(float(i), 0, 0));
        a.end();
    }
    a.vertex(SbVec3f(9, 9, 9)); // outside a primitive: dropped
    ASSERT_EQ(a.runs().size(), 3u);
    EXPECT_EQ(a.runs()[0].primitive, unsigned(GL_TRIANGLE_STRIP));
    EXPECT_EQ(a.runs()[0].first, (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(a.runs()[0].count, (std::vector<int32_t>{4, 3}));
    EXPECT_EQ(a.runs()[1].primitive, unsigned(GL_TRIANGLE_FAN)); // the empty fan is gone
    EXPECT_EQ(a.runs()[1].first, (std::vector<int32_t>{7}));
    EXPECT_EQ(a.runs()[2].first, (std::vector<int32_t>{12, 13}));
    EXPECT_EQ(a.runs()[2].count, (std::vector<int32_t>{1, 6}));
    EXPECT_EQ(a.positions().size(), 19u);

    // A begin without end closes the open primitive first.
    a.clear(0);
    a.begin(GL_LINES);
    a.vertex(SbVec3f(0, 0, 0));
    a.vertex(SbVec3f(1, 0, 0));
    a.begin(GL_LINES);
    a.vertex(SbVec3f(2, 0, 0));
    a.vertex(SbVec3f(3, 0, 0));
    a.end();
    ASSERT_EQ(a.runs().size(), 1u);
    EXPECT_EQ(a.runs()[0].count, (std::vector<int32_t>{2, 2}));
}

TEST(LineArrays, EveryClearTakesANewStamp)
{
    LineArrays a, b;
    EXPECT_NE(a.stamp(), b.stamp());
    const ChangeStamp before = a.stamp();
    a.clear(0);
    EXPECT_NE(a.stamp(), before);
    EXPECT_TRUE(a.empty());
}
