// The steganographic encoders of the line output on page polylines given in inches: the code walk
// against the bytes' set bits, the point arithmetic, the re-sampling, the encoded point and hair,
// and each encoder's output on the page's L, with zero-length segments and polyline breaks.
#include "CaptureStdout.h"

#include "lines/PagePoint.h"
#include "lines/SteganoBitWalk.h"
#include "lines/SteganoLineSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const int B = SteganoBitWalk::boundary;
const char* const defaultCode = "Drawn with Lumetra 2003.";

// The slots a code should give, from its bytes alone: every set bit, lowest first, then a
// boundary, byte after byte, `passes` times over.
std::vector<int> expectedSlots(const std::string& code, int passes)
{
    std::vector<int> slots;
    for (int pass = 0; pass < passes; ++pass)
        for (unsigned char c : code) {
            for (int b = 0; b < 8; ++b)
                if (c & (1u << b))
                    slots.push_back(b);
            slots.push_back(B);
        }
    return slots;
}

std::vector<int> walkSlots(const char* code, std::size_t n)
{
    SteganoBitWalk walk(code);
    std::vector<int> slots;
    for (std::size_t i = 0; i < n; ++i)
        slots.push_back(walk.slot());
    return slots;
}

// The page's L as the output collects it for a drawing twice as wide as high: 8.0906667 inches
// along the bottom, 4.0453333 inches up the right edge.
const PagePoint l0{0.0546667, 0.0546667, 0}, l1{8.1453334, 0.0546667, 0}, l2{8.1453334, 4.1, 0};
const std::vector<PagePolyline> theL{{l0, l1, l2}};

double degreesBetween(const PagePoint& d, const PagePoint& e)
{
    return std::atan2(d.x * e.y - d.y * e.x, d.x * e.x + d.y * e.y) * 180.0 / M_PI;
}

PagePoint along(const PagePoint& from, double dx, double dy)
{
    return PagePoint{from.x + dx, from.y + dy, 0.0};
}

} // namespace

TEST(SteganoBitWalk, SlotsAreTheSetBitsOfEachByteThenABoundary)
{
    struct Case {
        const char* code;
        std::vector<int> start; // the first slots, as the code's description gives them
    };
    const Case cases[] = {
        {"A", {0, 6, B, 0, 6, B, 0}},
        {defaultCode, {2, 6, B, 1, 4, 5, 6, B, 0, 5, 6, B}},
        {"\xC1", {0, 6, 7, B, 0, 6, 7, B}}, // the top bit: bit 7, then its boundary
        {"\xFF\x80\x01", {0, 1, 2, 3, 4, 5, 6, 7, B, 7, B, 0, B, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(walkSlots(c.code, c.start.size()), c.start);
        // Three whole passes against the bytes' set bits: the code repeats without end.
        const std::vector<int> expected = expectedSlots(c.code, 3);
        EXPECT_EQ(walkSlots(c.code, expected.size()), expected);
    }
}

TEST(SteganoBitWalk, PeekKeepsTheSlotUntilTaken)
{
    SteganoBitWalk walk("A");
    EXPECT_EQ(walk.peek(), 0);
    EXPECT_EQ(walk.peek(), 0);
    walk.take();
    EXPECT_EQ(walk.peek(), 6);
    EXPECT_EQ(walk.bitIndex(), 6);
    walk.take();
    EXPECT_EQ(walk.peek(), B);
    EXPECT_EQ(walk.peek(), B);
    walk.take();
    EXPECT_EQ(walk.slot(), 0); // the code again
    EXPECT_EQ(walk.byteIndex(), 0);
}

// An empty code (or none) gives boundaries only and never leaves its terminating byte.
TEST(SteganoBitWalk, EmptyCodeStaysAtItsTerminator)
{
    for (const char* code : {"", static_cast<const char*>(nullptr)}) {
        SteganoBitWalk walk(code);
        EXPECT_TRUE(walk.empty());
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(walk.slot(), B);
            EXPECT_EQ(walk.byteIndex(), 0);
        }
    }
    // A longer code never looks past its last byte either.
    SteganoBitWalk walk("AB");
    for (int i = 0; i < 40; ++i) {
        walk.slot();
        EXPECT_LE(walk.byteIndex(), 2);
        EXPECT_LE(walk.bitIndex(), 8);
    }
}

TEST(PagePoint, Arithmetic)
{
    const PagePoint p{1, 2, 0}, q{4, 6, 0};
    EXPECT_DOUBLE_EQ(pointDistance(p, q), 5.0);
    EXPECT_EQ(pointDistance(p, p), 0.0);
    const PagePoint t = pointToward(p, q, 2.5);
    EXPECT_DOUBLE_EQ(t.x, 2.5);
    EXPECT_DOUBLE_EQ(t.y, 4.0);
    // Beyond the end and backwards along the same line.
    EXPECT_DOUBLE_EQ(pointToward(p, q, 10).x, 7.0);
    EXPECT_DOUBLE_EQ(pointToward(p, q, -5).y, -2.0);
    // Coincident points give no direction: the point stays (no division by zero).
    EXPECT_DOUBLE_EQ(pointToward(p, p, 1.0).x, 1.0);
    const PagePoint n = pointNormalize(q - p);
    EXPECT_DOUBLE_EQ(n.x, 0.6);
    EXPECT_DOUBLE_EQ(n.y, 0.8);
    const PagePoint zero = pointNormalize(PagePoint());
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.y, 0.0);
    const PagePoint sum = p + q * 0.5f;
    EXPECT_DOUBLE_EQ(sum.x, 3.0);
    EXPECT_DOUBLE_EQ(sum.y, 5.0);
}

TEST(SteganoLineSet, ResampleSplitsEverySegmentIntoSteps)
{
    struct Case {
        const char* name;
        double length;
        std::size_t points;
        double lastInterval;
    };
    const Case cases[] = {
        {"0.14 inch", 0.14, 2, 0.14},  {"0.16 inch", 0.16, 3, 0.06},
        {"0.26 inch", 0.26, 4, 0.06},  {"L bottom", 8.0906667, 82, 0.0906667},
        {"L side", 4.0453333, 41, 0.1453333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Along a diagonal, so both coordinates take part.
        const PagePoint a{1, 1, 0};
        const PagePoint b = along(a, 0.6 * c.length, 0.8 * c.length);
        SteganoLineSet set({{a, b}});
        EXPECT_FLOAT_EQ(set.step, 0.1f);
        const std::vector<PagePolyline> lines = set.resample();
        ASSERT_EQ(lines.size(), 1u);
        const PagePolyline& s = lines[0];
        ASSERT_EQ(s.size(), c.points);
        EXPECT_EQ(s.front().x, a.x);
        EXPECT_EQ(s.back().y, b.y);
        for (std::size_t k = 1; k + 1 < s.size(); ++k)
            EXPECT_NEAR(pointDistance(s[k - 1], s[k]), 0.1, 1e-6) << k;
        EXPECT_NEAR(pointDistance(s[s.size() - 2], s.back()), c.lastInterval, 1e-6);
    }
    // Every segment its own polyline; a polyline of one point has none.
    SteganoLineSet set({{l0, l1, l2}, {l0}});
    const std::vector<PagePolyline> lines = set.resample();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 82u);
    EXPECT_EQ(lines[1].size(), 41u);
    EXPECT_EQ(lines[1].front().x, l1.x);
}

TEST(SteganoLineSet, EncodedPointAndHairEnd)
{
    const PagePoint a{1, 1, 0}, b{1.7, 1, 0};
    for (int bit = 0; bit <= 7; ++bit) {
        PagePoint p;
        ASSERT_TRUE(SteganoLineSet::encodedPoint(bit, a, b, p)) << bit;
        EXPECT_NEAR(p.x, 1.0 + 0.1 * bit, 1e-6);
        EXPECT_EQ(p.y, 1.0);
    }
    for (int bit : {-1, 8, 100}) {
        PagePoint p{9, 9, 0};
        EXPECT_FALSE(SteganoLineSet::encodedPoint(bit, a, b, p)) << bit;
        EXPECT_EQ(p.x, 9.0);
    }

    // Hairs at (angle - bit) degrees to the direction, whatever its length; a zero direction
    // gives no hair.
    const PagePoint base{2, 3, 0};
    const PagePoint direction{0, 2.5, 0}; // straight up
    for (int bit : {0, 6, 7, B}) {
        SCOPED_TRACE(bit);
        const PagePoint end = SteganoLineSet::hairEnd(base, direction, 80.0f, 0.1f, bit);
        EXPECT_NEAR(pointDistance(base, end), 0.1, 1e-7);
        EXPECT_NEAR(degreesBetween(direction, end - base), 80.0 - bit, 1e-4);
    }
    const PagePoint none = SteganoLineSet::hairEnd(base, PagePoint(), 80.0f, 0.1f, 0);
    EXPECT_EQ(none.x, base.x);
    EXPECT_EQ(none.y, base.y);
}

// The L with code "A": the slots run 0, 6, boundary over its 121 sub-segments.
TEST(SteganoLineSet, RatioPutsExtraPointsAtBitSevenths)
{
    SteganoLineSet set(theL);
    const std::vector<PagePolyline> out = set.encodeRatio("A", 0.1f);
    ASSERT_EQ(out.size(), 2u);
    const std::vector<PagePolyline> s = set.resample();
    // Read each output polyline back against its re-sampled points: after each end point
    // S[j], an extra point on S[j-1] S[j], or none for a boundary.
    std::vector<int> slots;
    std::size_t points = 0;
    for (std::size_t line = 0; line < 2; ++line) {
        const PagePolyline& p = out[line];
        points += p.size();
        std::size_t i = 1;
        ASSERT_EQ(p[0].x, s[line][0].x);
        for (std::size_t j = 1; j < s[line].size(); ++j) {
            ASSERT_LT(i, p.size());
            ASSERT_EQ(p[i].x, s[line][j].x);
            ASSERT_EQ(p[i].y, s[line][j].y);
            ++i;
            const double length = pointDistance(s[line][j - 1], s[line][j]);
            const bool last = j + 1 == s[line].size();
            if (i < p.size() && (last || pointDistance(p[i], s[line][j + 1]) > 1e-9)) {
                const double t = pointDistance(s[line][j - 1], p[i]) / length;
                const int bit = int(std::lround(7 * t));
                EXPECT_NEAR(7 * t, bit, 1e-5);
                slots.push_back(bit);
                ++i;
            } else {
                slots.push_back(B);
            }
        }
        EXPECT_EQ(i, p.size());
    }
    // Every third sub-segment is empty, across the polyline break too.
    ASSERT_EQ(slots.size(), 121u);
    for (std::size_t k = 0; k < slots.size(); ++k)
        EXPECT_EQ(slots[k], (k % 3 == 0 ? 0 : k % 3 == 1 ? 6 : B)) << k;
    EXPECT_EQ(points, 123u + 81u);
}

// A byte that ends on a polyline's last sub-segment is not followed by a second boundary on the
// next polyline's first sub-segment.
TEST(SteganoLineSet, RatioReadsNoBoundaryTwiceAtPolylineBreaks)
{
    // Three slots per polyline: "A" ends its byte exactly at every polyline's end.
    std::vector<PagePolyline> lines;
    for (int i = 0; i < 4; ++i)
        lines.push_back({PagePoint{1.0, 1.0 + i, 0}, PagePoint{1.3, 1.0 + i, 0}});
    SteganoLineSet set(lines);
    const std::vector<PagePolyline> out = set.encodeRatio("A", 0.1f);
    ASSERT_EQ(out.size(), 4u);
    for (const PagePolyline& p : out) {
        // S0, S1, bit 0 at S0, S2, bit 6 at 6/7, S3 without extra point.
        ASSERT_EQ(p.size(), 6u);
        EXPECT_NEAR(p[2].x, 1.0, 1e-9);
        EXPECT_NEAR(p[4].x, 1.1 + 0.6 / 7, 1e-6);
        EXPECT_NEAR(p[5].x, 1.3, 1e-9);
    }
}

TEST(SteganoLineSet, AngleDrawsHairsAtTheBitsAngles)
{
    SteganoLineSet set(theL);
    const std::vector<PagePolyline> hairs = set.encodeAngle("A", 0.1f, 80.0f, 0.1f);
    ASSERT_EQ(hairs.size(), 123u);
    const PagePoint bottom{1, 0, 0}, side{0, 1, 0};
    for (std::size_t k = 0; k < hairs.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(hairs[k].size(), 2u);
        const PagePoint hair = hairs[k][1] - hairs[k][0];
        EXPECT_NEAR(pointDistance(PagePoint(), hair), 0.1, 1e-7);
        const double expected = k % 3 == 0 ? 80 : k % 3 == 1 ? 74 : 81;
        EXPECT_NEAR(degreesBetween(k < 82 ? bottom : side, hair), expected, 1e-4);
    }
    // The side's first hair (slot 82: bit 6) at 90 + 74 degrees on the page.
    const PagePoint first = hairs[82][1] - hairs[82][0];
    EXPECT_NEAR(std::atan2(first.y, first.x) * 180.0 / M_PI, 164.0, 1e-4);
    EXPECT_EQ(hairs[82][0].x, l1.x);
}

TEST(SteganoLineSet, LengthSpacesPointsByTheBits)
{
    SteganoLineSet set(theL);
    const std::vector<PagePolyline> out = set.encodeLength("A", 0.1f);
    ASSERT_EQ(out.size(), 2u);
    std::vector<int> slots;
    std::size_t points = 0;
    for (std::size_t line = 0; line < 2; ++line) {
        const PagePolyline& t = out[line];
        points += t.size();
        EXPECT_EQ(t[0].x, theL[0][line].x);
        bool filling = false;
        for (std::size_t k = 1; k < t.size(); ++k) {
            const double d = pointDistance(t[k - 1], t[k]);
            if (std::fabs(d - 0.003125) < 1e-7) {
                filling = true; // fillers only at the segment's end
                continue;
            }
            EXPECT_FALSE(filling) << k;
            const int eighths = int(std::lround(d / 0.0125));
            EXPECT_NEAR(d, eighths * 0.0125, 1e-7) << k;
            slots.push_back(eighths == 9 ? B : eighths - 1);
        }
        // The segment's end is not drawn, and less than the shortest spacing is left.
        const double rest = pointDistance(t.back(), theL[0][line + 1]);
        EXPECT_GT(rest, 0.0);
        EXPECT_LT(rest, 0.0125 + 1e-9);
    }
    ASSERT_GT(slots.size(), 100u);
    const std::vector<int> expected = expectedSlots("A", int(slots.size() / 3 + 1));
    EXPECT_EQ(slots, std::vector<int>(expected.begin(), expected.begin() + slots.size()));
    EXPECT_EQ(points, 174u);
}

TEST(SteganoLineSet, ColorGivesEverySubSegmentAValue)
{
    SteganoLineSet set(theL);
    std::vector<PagePolyline> strokes{{l0}};
    std::vector<int32_t> values{99};
    set.encodeColor("A", strokes, values, 0.1f);
    ASSERT_EQ(strokes.size(), 121u);
    ASSERT_EQ(values.size(), 121u);
    for (std::size_t k = 0; k < values.size(); ++k) {
        EXPECT_EQ(values[k], (k % 3 == 0 ? 0 : k % 3 == 1 ? 6 : B)) << k;
        ASSERT_EQ(strokes[k].size(), 2u);
    }
    EXPECT_NEAR(pointDistance(strokes[0][0], strokes[0][1]), 0.1, 1e-7);
    EXPECT_EQ(strokes[81][0].x, l1.x);
}

// A repeated vertex, or one a hair's breadth from the last, makes a segment that no reader can
// measure: every encoder skips it before taking a slot, so the output is that of the plain L.
TEST(SteganoLineSet, SegmentsWithoutLengthCarryNoSlot)
{
    const PagePoint nearCorner{l1.x, l1.y + 4e-7, 0};
    const std::vector<std::vector<PagePolyline>> variants = {
        {{l0, l1, l1, l2}}, {{l0, l0, l1, l2, l2}}, {{l0, l1, nearCorner, l2}}};
    for (const auto& lines : variants) {
        SteganoLineSet plain(theL), repeated(lines);
        auto same = [](const std::vector<PagePolyline>& a, const std::vector<PagePolyline>& b) {
            if (a.size() != b.size())
                return false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (a[i].size() != b[i].size())
                    return false;
                for (std::size_t k = 0; k < a[i].size(); ++k)
                    if (pointDistance(a[i][k], b[i][k]) > 1e-6)
                        return false;
            }
            return true;
        };
        EXPECT_EQ(repeated.resample().size(), 2u);
        EXPECT_TRUE(same(plain.encodeRatio("A", 0.1f), repeated.encodeRatio("A", 0.1f)));
        EXPECT_TRUE(same(plain.encodeAngle("A", 0.1f, 80, 0.1f),
                         repeated.encodeAngle("A", 0.1f, 80, 0.1f)));
        EXPECT_TRUE(same(plain.encodeLength("A", 0.1f), repeated.encodeLength("A", 0.1f)));
        std::vector<PagePolyline> a, b;
        std::vector<int32_t> va, vb;
        plain.encodeColor("A", a, va, 0.1f);
        repeated.encodeColor("A", b, vb, 0.1f);
        EXPECT_TRUE(same(a, b));
        EXPECT_EQ(va, vb);
    }
}

// The encoders never print anything on their own: the bit walk gives no bit the encoded point
// cannot place.
TEST(SteganoLineSet, EncodersAreQuietOnAnyCode)
{
    CaptureStdout capture;
    SteganoLineSet set(theL);
    for (const char* code : {"A", defaultCode, "\xC1\xFF", ""})
        set.encodeRatio(code, 0.1f);
    EXPECT_EQ(capture.stop(), "");
}
