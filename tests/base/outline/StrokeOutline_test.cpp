// The stroke outline geometry through a recording sink: the record list (merging, nested discs,
// zero-width and threshold records), the cutting into solid pieces, discs and dotted runs, the
// caps and each join type on a fixed corner, dot spacing from the tone table, the margins before
// solid sections and rebalancing, and input that must neither hang nor go non-finite.
#include "base/outline/LineSettings.h"
#include "base/outline/StrokeLineSet.h"
#include "base/outline/StrokeOutline.h"
#include "base/outline/StrokePieceSink.h"
#include "base/outline/StrokePieces.h"
#include "base/outline/StrokeProjection.h"
#include "base/outline/StrokeRecordList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace {

const float pi = 3.14159265358979f;

// One outline element as the chain holds it.
struct Element {
    OutlineSide side;
    bool isArc;
    SbVec3f centre; // the disc's record position
    float from, to; // arcs
    SbVec2f offset; // points
};

struct Piece {
    std::deque<Element> chain; // front to end
    std::vector<Element> order; // in the order the elements were made
    int joins = 0;
};

// Records pieces, discs and outline elements in screen space.
class Recorder : public StrokePieceSink {
public:
    std::vector<Piece> pieces;
    std::vector<std::pair<SbVec3f, float>> discs;
    bool open = false;

    void disc(const SbVec3f& centre, float radius) override { discs.emplace_back(centre, radius); }
    void startPiece(const StrokeVertex& first, const StrokeVertex&) override
    {
        EXPECT_FALSE(open) << "a piece started inside another";
        pieces.emplace_back();
        open = true;
        record(first, StrokeOutline::startCap(first));
    }
    void joinPiece(const StrokeVertex& p, const StrokeVertex& c, const StrokeVertex& n) override
    {
        EXPECT_TRUE(open);
        ++pieces.back().joins;
        record(c, StrokeOutline::join(p, c, n));
    }
    void endPiece(const StrokeVertex& p, const StrokeVertex& last) override
    {
        EXPECT_TRUE(open);
        record(last, StrokeOutline::endCap(p, last));
        open = false;
    }

private:
    void record(const StrokeVertex& disc, const StrokeOutlineElements& elements)
    {
        for (const StrokeOutlineElements::Element& e : elements)
            add({e.side, e.isArc, disc.position, e.isArc ? e.from : 0.0f, e.isArc ? e.to : 0.0f,
                 e.isArc ? SbVec2f(0, 0) : e.offset});
    }
    void add(const Element& e)
    {
        Piece& piece = pieces.back();
        piece.order.push_back(e);
        if (e.side == OUTLINE_LEFT)
            piece.chain.push_front(e);
        else
            piece.chain.push_back(e);
    }
};

// A line set in screen pixels (the identity projection) with its settings.
struct Strokes {
    Strokes()
    {
        settings.lineWidth = 10.0f;
        settings.maxWidth = 100.0f;
        settings.tolerance = 2.0f;
        settings.tones.setRange(2.0f, 100.0f);
    }
    void polyline(std::initializer_list<SbVec2f> points)
    {
        for (const SbVec2f& p : points) {
            indices.push_back(int32_t(coords.size()));
            coords.emplace_back(p[0], p[1], 0.0f);
        }
        indices.push_back(-1);
    }
    StrokeLineSet lines() const
    {
        StrokeLineSet s;
        s.coords = coords.data();
        s.numCoords = int32_t(coords.size());
        s.indices = indices.data();
        s.numIndices = int32_t(indices.size());
        s.thickness = thickness.empty() ? nullptr : thickness.data();
        s.numThickness = int32_t(thickness.size());
        s.density = density.empty() ? nullptr : density.data();
        s.numDensity = int32_t(density.size());
        return s;
    }
    // Builds the list and cuts it.
    Recorder draw()
    {
        list.build(lines(), projection, settings, StrokeRecordList::SCREEN_POSITIONS);
        Recorder recorder;
        StrokePieces(settings, SbVec2f(1000, 1000)).cut(list.records(), recorder);
        EXPECT_FALSE(recorder.open);
        return recorder;
    }

    LineSettings settings;
    StrokeProjection projection;
    StrokeVertexPool pool{"test pool"};
    StrokeRecordList list{pool};
    std::vector<SbVec3f> coords;
    std::vector<int32_t> indices;
    std::vector<float> thickness, density;
};

// x positions of the dot centres, sorted.
std::vector<float> dotXs(const Recorder& r)
{
    std::vector<float> xs;
    for (const auto& d : r.discs)
        xs.push_back(d.first[0]);
    std::sort(xs.begin(), xs.end());
    return xs;
}

float wrap(float a)
{
    while (a > pi)
        a -= 2 * pi;
    while (a <= -pi)
        a += 2 * pi;
    return a;
}

} // namespace

TEST(StrokeOutline, StraightStrokeIsTwoCapArcs)
{
    Strokes s;
    s.polyline({SbVec2f(0, 0), SbVec2f(50, 0), SbVec2f(100, 0)});
    const Recorder r = s.draw();
    ASSERT_EQ(r.pieces.size(), 1u);
    EXPECT_TRUE(r.discs.empty());
    const Piece& piece = r.pieces[0];
    EXPECT_EQ(piece.joins, 1); // a type-2 join with nothing to add
    ASSERT_EQ(piece.chain.size(), 2u);
    const Element& start = piece.chain[0];
    const Element& end = piece.chain[1];
    // The start cap runs around the back of the first disc, the end cap around the front of the
    // last: each ends where the straight side to the other begins.
    EXPECT_TRUE(start.isArc && end.isArc);
    EXPECT_EQ(start.centre, SbVec3f(0, 0, 0));
    EXPECT_NEAR(wrap(start.from), pi / 2, 1e-5);
    EXPECT_NEAR(wrap(start.to), -pi / 2, 1e-5);
    EXPECT_EQ(end.centre, SbVec3f(100, 0, 0));
    EXPECT_NEAR(end.from, -pi / 2, 1e-5);
    EXPECT_NEAR(end.to, pi / 2, 1e-5);
}

TEST(StrokeOutline, RecordListMergesBreaksAndEnds)
{
    // Near vertices merge; a disc inside the next breaks the polyline; every polyline ends with
    // a null and so does the list; a lone vertex is a disc of half the line width.
    Strokes s;
    s.settings.maxWidth = 100.0f;
    s.polyline({SbVec2f(0, 0), SbVec2f(1, 0), SbVec2f(100, 0)});
    s.polyline({SbVec2f(0, 50), SbVec2f(5, 50), SbVec2f(100, 50)});
    s.polyline({SbVec2f(300, 300)});
    s.thickness = {1, 1, 1, 1, 3, 3, 1};
    const Recorder r = s.draw();
    const std::vector<StrokeVertex*>& list = s.list.records();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0]->position, SbVec3f(0, 0, 0));
    EXPECT_EQ(list[0]->direction, SbVec2f(100, 0)); // (1, 0) was merged into it
    EXPECT_FLOAT_EQ(list[0]->length, 100.0f);
    EXPECT_EQ(list[1]->position, SbVec3f(100, 0, 0));
    EXPECT_EQ(list[1]->length, 0.0f);
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(list[3]->position, SbVec3f(0, 50, 0)); // radius 5 inside the next one's 15
    EXPECT_EQ(list[3]->length, 0.0f);
    EXPECT_EQ(list[4], nullptr);
    EXPECT_EQ(list[5]->position, SbVec3f(5, 50, 0));
    EXPECT_EQ(list[6]->position, SbVec3f(100, 50, 0));
    EXPECT_EQ(list[7], nullptr);
    EXPECT_EQ(list[8]->position, SbVec3f(300, 300, 0));
    EXPECT_EQ(list[9], nullptr);
    // Pieces: the first polyline, the broken one's lone disc and its rest, the last disc.
    EXPECT_EQ(r.pieces.size(), 2u);
    ASSERT_EQ(r.discs.size(), 2u);
    EXPECT_EQ(r.discs[0].first, SbVec3f(0, 50, 0));
    EXPECT_FLOAT_EQ(r.discs[0].second, 5.0f);
    EXPECT_EQ(r.discs[1].first, SbVec3f(300, 300, 0));
    EXPECT_FLOAT_EQ(r.discs[1].second, 5.0f);
    s.list.clear();
    EXPECT_EQ(s.pool.live(), 0);
}

TEST(StrokeOutline, TangentsOfGrowingDiscs)
{
    // The outer tangents touch each disc at theta +- acos(dw / length).
    Strokes s;
    s.polyline({SbVec2f(0, 0), SbVec2f(0, 100)});
    s.thickness = {1, 3};
    s.draw();
    const StrokeVertex& r = *s.list[0];
    const float alpha = std::acos(-10.0f / 100.0f);
    EXPECT_NEAR(r.leftAngle, pi / 2 + alpha, 1e-5);
    EXPECT_NEAR(r.rightAngle, pi / 2 - alpha, 1e-5);
    EXPECT_NEAR(r.leftNormal[0], std::cos(r.leftAngle), 1e-6);
    EXPECT_NEAR(r.rightNormal[1], std::sin(r.rightAngle), 1e-6);
    EXPECT_FLOAT_EQ(r.halfWidth, 5.0f);
    EXPECT_FLOAT_EQ(s.list[1]->halfWidth, 15.0f);
}

TEST(StrokeOutline, FallingThicknessEndsAtZeroWidth)
{
    Strokes s;
    s.polyline({SbVec2f(0, 0), SbVec2f(100, 0)});
    s.thickness = {1, -1};
    const Recorder r = s.draw();
    const std::vector<StrokeVertex*>& list = s.list.records();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1]->position, SbVec3f(50, 0, 0));
    EXPECT_EQ(list[1]->halfWidth, 0.0f);
    EXPECT_FLOAT_EQ(list[0]->length, 50.0f);
    EXPECT_FLOAT_EQ(list[1]->length, 50.0f);
    ASSERT_EQ(r.pieces.size(), 1u);
    const Piece& piece = r.pieces[0];
    ASSERT_EQ(piece.chain.size(), 2u);
    // The chain starts at the zero-width point and goes around the start cap.
    EXPECT_FALSE(piece.chain[0].isArc);
    EXPECT_EQ(piece.chain[0].centre, SbVec3f(50, 0, 0));
    EXPECT_EQ(piece.chain[0].offset, SbVec2f(0, 0));
    EXPECT_TRUE(piece.chain[1].isArc);
    EXPECT_TRUE(r.discs.empty());
}

TEST(StrokeOutline, WidthAndDensityCrossingOnOneSegmentStayInOrder)
{
    // The width rises through zero and the density through the threshold on one segment, and
    // the same falling: the inserted records lie in order along the segment, the threshold
    // record only where the stroke has width.
    const struct {
        float t0, t1, d0, d1;
        std::vector<float> xs; // record positions along the segment
    } cases[] = {
        {-1, 1, 0.5f, 1.0f, {0, 50, 0}},       // threshold at 57: after the zero
        {1, -1, 1.0f, 0.5f, {0, 0, 50}},       // threshold at 43: before the zero
        {-1, 1, 1.0f, 0.5f, {0, 50}},          // threshold at 43, in the part without width
        {1, -1, 0.5f, 1.0f, {0, 50}},          // threshold at 57, likewise
    };
    for (const auto& c : cases) {
        Strokes s;
        s.polyline({SbVec2f(0, 0), SbVec2f(100, 0)});
        s.thickness = {c.t0, c.t1};
        s.density = {c.d0, c.d1};
        s.draw();
        const float T = s.settings.tones.maxTone;
        const float g = (T - c.d0) / (c.d1 - c.d0) * 100.0f;
        std::vector<float> expected = c.xs;
        for (float& x : expected)
            if (x == 0 && &x != &expected.front())
                x = g;
        expected.push_back(100);
        const std::vector<StrokeVertex*>& list = s.list.records();
        ASSERT_EQ(list.size(), expected.size() + 1) << c.t0 << " " << c.d0;
        float along = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(list[i]->position[0], expected[i], 1e-3) << i;
            EXPECT_NEAR(along, expected[i], 1e-3) << i;
            along += list[i]->length;
        }
    }
}

TEST(StrokeOutline, LightStrokeIsDotsFromItsDensestVertexBothWays)
{
    Strokes s;
    s.settings.lineWidth = 4.0f;
    s.polyline({SbVec2f(0, 0), SbVec2f(100, 0), SbVec2f(200, 0)});
    s.density = {0.2f, 0.5f, 0.3f};
    const Recorder r = s.draw();
    EXPECT_TRUE(r.pieces.empty());
    ASSERT_GE(r.discs.size(), 10u);
    // Both walks start at the densest vertex; the spacing there is the tone's distance times the
    // radius, and the dots get sparser towards the lighter ends.
    const std::vector<float> xs = dotXs(r);
    EXPECT_EQ(std::count(xs.begin(), xs.end(), 100.0f), 2);
    EXPECT_GE(xs.front(), 0.0f);
    EXPECT_LE(xs.back(), 200.0f);
    const auto centre = std::find(xs.begin(), xs.end(), 100.0f);
    const float nearStep = *(centre + 2) - 100.0f;
    EXPECT_NEAR(nearStep, s.settings.tones.distanceForTone(0.5f) * 2.0f, 0.5f);
    EXPECT_GT(xs[1] - xs[0], nearStep);
    EXPECT_GT(xs.back() - xs[xs.size() - 2], nearStep);
    for (const auto& d : r.discs)
        EXPECT_FLOAT_EQ(d.second, 2.0f);
}

TEST(StrokeOutline, DotSpacingFollowsTheToneTable)
{
    // Constant density: dots from the start at exactly distanceForTone(density) x radius.
    const struct {
        float density, lineWidth;
    } cases[] = {{0.5f, 4.0f}, {0.25f, 4.0f}, {0.1f, 6.0f}, {0.7f, 10.0f}};
    for (const auto& c : cases) {
        Strokes s;
        s.settings.lineWidth = c.lineWidth;
        s.polyline({SbVec2f(0, 0), SbVec2f(300, 0)});
        s.density = {c.density, c.density};
        const Recorder r = s.draw();
        const float step = s.settings.tones.distanceForTone(c.density) * 0.5f * c.lineWidth;
        const std::vector<float> xs = dotXs(r);
        ASSERT_EQ(int(xs.size()), int(std::floor(300.0f / step)) + 1) << c.density;
        for (std::size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], float(i) * step, 1e-3f * float(i + 1)) << c.density << " " << i;
    }
}

TEST(StrokeOutline, DotsKeepClearOfSolidSectionsAndRebalanceBetweenThem)
{
    const float D0 = 2.0f, radius = 2.0f;
    for (bool rebalance : {false, true}) {
        // Solid, light, light, solid: dots between the two threshold records.
        Strokes s;
        s.settings.lineWidth = 4.0f;
        s.settings.rebalance = rebalance;
        s.polyline({SbVec2f(0, 0), SbVec2f(100, 0), SbVec2f(200, 0), SbVec2f(300, 0)});
        s.density = {1.0f, 0.3f, 0.3f, 1.0f};
        const Recorder r = s.draw();
        const float T = s.settings.tones.maxTone;
        const float first = (T - 1.0f) / (0.3f - 1.0f) * 100.0f;
        const float last = 200.0f + (T - 0.3f) / 0.7f * 100.0f;
        ASSERT_EQ(r.pieces.size(), 2u);
        const std::vector<float> xs = dotXs(r);
        ASSERT_GE(xs.size(), 10u);
        EXPECT_NEAR(xs.front(), first + D0 * radius, 1e-3) << rebalance;
        if (rebalance)
            EXPECT_NEAR(xs.back(), last - D0 * radius, 1e-3);
        else
            EXPECT_LE(xs.back(), last - D0 * radius + 1e-3);
        EXPECT_GT(xs.back(), last - D0 * radius - 20.0f);
    }
    {
        // Light, solid: the dots stop short of the solid section, walking back from it.
        Strokes s;
        s.settings.lineWidth = 4.0f;
        s.polyline({SbVec2f(0, 0), SbVec2f(100, 0), SbVec2f(200, 0), SbVec2f(300, 0)});
        s.density = {0.3f, 0.3f, 1.0f, 1.0f};
        const Recorder r = s.draw();
        const float solid = 100.0f + (s.settings.tones.maxTone - 0.3f) / 0.7f * 100.0f;
        ASSERT_EQ(r.pieces.size(), 1u);
        const std::vector<float> xs = dotXs(r);
        ASSERT_FALSE(xs.empty());
        EXPECT_NEAR(xs.back(), solid - D0 * radius, 1e-3);
        EXPECT_GE(xs.front(), 0.0f);
    }
}

TEST(StrokeOutline, JoinTypesOnAFixedCorner)
{
    // P at (0, 0), C at (100, 0), N as given; widths through thickness (line width 10).
    struct Expected {
        OutlineSide side;
        char kind;     // 'a' arc, 'p' point, 'm' miter point
        const char* a; // arc from / point normal: "PL" P.leftAngle, "PR", "CL", "CR"
        const char* b; // arc to
    };
    const struct {
        const char* name;
        SbVec2f n;
        std::vector<float> thickness;
        int type;
        std::vector<Expected> elements;
    } cases[] = {
        {"straight", SbVec2f(200, 0), {1, 1, 1}, 2, {}},
        {"reversal",
         SbVec2f(0, 0),
         {1, 1, 1},
         2,
         {{OUTLINE_LEFT, 'p', "PL", ""},
          {OUTLINE_LEFT, 'a', "CL", "CR"},
          {OUTLINE_RIGHT, 'p', "PR", ""},
          {OUTLINE_RIGHT, 'p', "CR", ""}}},
        {"thinning reversal",
         SbVec2f(0, 0),
         {1.6f, 0.6f, 0.2f},
         1,
         {{OUTLINE_LEFT, 'a', "PR", "PL"},
          {OUTLINE_RIGHT, 'p', "PR", ""},
          {OUTLINE_LEFT, 'p', "CL", ""},
          {OUTLINE_RIGHT, 'p', "CR", ""}}},
        {"growing", SbVec2f(200, 0), {0.6f, 1.6f, 1.6f}, 3,
         {{OUTLINE_LEFT, 'a', "CL", "PL"}, {OUTLINE_RIGHT, 'a', "PR", "CR"}}},
        {"right turn", SbVec2f(100, -100), {1, 1, 1}, 4,
         {{OUTLINE_LEFT, 'a', "CL", "PL"}, {OUTLINE_RIGHT, 'm', "", ""}}},
        {"left turn", SbVec2f(100, 100), {1, 1, 1}, 5,
         {{OUTLINE_RIGHT, 'a', "PR", "CR"}, {OUTLINE_LEFT, 'm', "", ""}}},
        {"sharp left turn, short leg",
         SbVec2f(100 - 9.848f, 1.736f),
         {1, 1, 1},
         5,
         {{OUTLINE_RIGHT, 'a', "PR", "CR"},
          {OUTLINE_LEFT, 'p', "PL", ""},
          {OUTLINE_LEFT, 'p', "CL", ""}}},
        {"thinning", SbVec2f(200, 0), {1.6f, 0.6f, 0.6f}, 6,
         {{OUTLINE_LEFT, 'm', "", ""}, {OUTLINE_RIGHT, 'm', "", ""}}},
    };
    for (const auto& c : cases) {
        Strokes s;
        s.polyline({SbVec2f(0, 0), SbVec2f(100, 0), c.n});
        s.thickness = c.thickness;
        const Recorder r = s.draw();
        const std::vector<StrokeVertex*>& list = s.list.records();
        ASSERT_EQ(list.size(), 4u) << c.name;
        const StrokeVertex& P = *list[0];
        const StrokeVertex& C = *list[1];
        EXPECT_EQ(StrokeOutline::joinType(P, C), c.type) << c.name;
        ASSERT_EQ(r.pieces.size(), 1u) << c.name;
        const std::vector<Element>& order = r.pieces[0].order;
        // Skip the start cap (first) and the end cap (last).
        ASSERT_EQ(order.size(), c.elements.size() + 2) << c.name;
        auto angle = [&](const char* which) {
            const StrokeVertex& v = which[0] == 'P' ? P : C;
            return which[1] == 'L' ? v.leftAngle : v.rightAngle;
        };
        for (std::size_t i = 0; i < c.elements.size(); ++i) {
            const Expected& e = c.elements[i];
            const Element& got = order[i + 1];
            EXPECT_EQ(got.side, e.side) << c.name << " " << i;
            EXPECT_EQ(got.isArc, e.kind == 'a') << c.name << " " << i;
            EXPECT_EQ(got.centre, C.position) << c.name << " " << i;
            if (e.kind == 'a') {
                EXPECT_EQ(got.from, angle(e.a)) << c.name << " " << i;
                EXPECT_EQ(got.to, angle(e.b)) << c.name << " " << i;
            } else if (e.kind == 'p') {
                const float a = angle(e.a);
                EXPECT_NEAR(got.offset[0], std::cos(a) * C.halfWidth, 1e-4) << c.name << " " << i;
                EXPECT_NEAR(got.offset[1], std::sin(a) * C.halfWidth, 1e-4) << c.name << " " << i;
            } else {
                // The miter point lies on both edges' offset lines: its distance from C along
                // either normal is the half width.
                const SbVec2f& pn = e.side == OUTLINE_LEFT ? P.leftNormal : P.rightNormal;
                const SbVec2f& cn = e.side == OUTLINE_LEFT ? C.leftNormal : C.rightNormal;
                EXPECT_NEAR(got.offset.dot(pn), C.halfWidth, 1e-3) << c.name << " " << i;
                EXPECT_NEAR(got.offset.dot(cn), C.halfWidth, 1e-3) << c.name << " " << i;
            }
        }
    }
}

TEST(StrokeOutline, SameStrokeFromWorldPositions)
{
    // Through a projection the records keep their world positions, measured on the screen.
    Strokes s;
    SbMatrix scale;
    scale.setScale(SbVec3f(0.02f, 0.01f, 0.1f)); // a 100 x 200 viewport: x2 world to pixels
    s.projection = StrokeProjection(scale, SbVec2s(100, 200));
    s.polyline({SbVec2f(0, 0), SbVec2f(10, 0)});
    s.list.build(s.lines(), s.projection, s.settings, StrokeRecordList::WORLD_POSITIONS);
    ASSERT_EQ(s.list.size(), 3);
    EXPECT_EQ(s.list[1]->position, SbVec3f(10, 0, 0));
    EXPECT_FLOAT_EQ(s.list[0]->length, 10.0f);
    SbVec2f screen;
    float depth;
    ASSERT_TRUE(s.projection.project(SbVec3f(10, 5, 0), screen, depth));
    EXPECT_NEAR(screen[0], 10.0f, 1e-5);
    EXPECT_NEAR(screen[1], 5.0f, 1e-5);
    const SbVec3f back = s.projection.unproject(screen + SbVec2f(2, 3), depth);
    EXPECT_NEAR(back[0], 12.0f, 1e-4);
    EXPECT_NEAR(back[1], 8.0f, 1e-4);
}

TEST(StrokeOutline, BadInputNeitherHangsNorGoesNonFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    {
        // Short per-vertex arrays are absent; indices outside the coordinates break the line.
        Strokes s;
        s.polyline({SbVec2f(0, 0), SbVec2f(100, 0), SbVec2f(200, 0)});
        s.thickness = {0.1f};
        s.density = {0.1f, 0.1f};
        s.indices.insert(s.indices.begin() + 1, 99);
        const Recorder r = s.draw();
        EXPECT_EQ(r.pieces.size(), 1u);
        EXPECT_FLOAT_EQ(s.list[0]->halfWidth, 5.0f);
        EXPECT_EQ(s.list[0]->density, 1.0f);
    }
    {
        // Non-finite thickness and density, non-finite settings.
        Strokes s;
        s.polyline({SbVec2f(0, 0), SbVec2f(100, 0), SbVec2f(200, 0), SbVec2f(300, 0)});
        s.thickness = {nan, inf, -inf, 1};
        s.density = {nan, 0.5f, inf, -inf};
        s.settings.maxWidth = inf;
        const Recorder r = s.draw();
        for (const StrokeVertex* v : s.list.records())
            if (v) {
                EXPECT_TRUE(std::isfinite(v->halfWidth));
                EXPECT_TRUE(std::isfinite(v->density));
                EXPECT_TRUE(std::isfinite(v->leftAngle));
                EXPECT_TRUE(std::isfinite(v->length));
            }
        for (const auto& d : r.discs) {
            EXPECT_TRUE(std::isfinite(d.first[0]) && std::isfinite(d.second));
        }
    }
    for (float far : {0.05f, 0.06f}) {
        // A segment of 10^12 pixels, dotted from the near end or from the far one: the dots
        // are placed only where the screen is.
        Strokes s;
        s.settings.lineWidth = 2.0f;
        s.polyline({SbVec2f(0, 0), SbVec2f(1e12f, 0)});
        s.density = {0.05f, far};
        const Recorder r = s.draw();
        ASSERT_FALSE(r.discs.empty()) << far;
        EXPECT_LT(r.discs.size(), 2000u) << far;
        EXPECT_LE(dotXs(r).back(), 1002.0f) << far;
        EXPECT_GE(dotXs(r).front(), -2.0f) << far;
    }
    {
        // A vertex on the eye plane has no screen position: it breaks the polyline.
        Strokes s;
        SbMatrix perspective = SbMatrix::identity();
        perspective[2][3] = -1.0f; // w = -z
        perspective[3][3] = 0.0f;
        s.projection = StrokeProjection(perspective, SbVec2s(200, 200));
        s.coords = {SbVec3f(0, 0, -1), SbVec3f(1, 0, 0), SbVec3f(0, 1, -1), SbVec3f(1, 1, -1)};
        s.indices = {0, 1, 2, 3, -1};
        s.draw();
        ASSERT_EQ(s.list.size(), 5);
        EXPECT_EQ(s.list[0]->length, 0.0f);
        EXPECT_EQ(s.list[1], nullptr);
        EXPECT_EQ(s.list[2]->position, SbVec3f(0, 100, 0)); // screen: (0, 1) of 200 x 200
    }
}
