// The Bezier fit and the perturbator on points and field values that are not finite numbers, set
// through the API (a scene file cannot hold them), in each of their modes: a field takes its
// default with one message; a vertex is passed through unchanged and nothing is computed from it,
// so the rest of its polyline comes out as if the polyline were cut there, and no NaN is written
// that was not read.  The test main traps invalid operations: none may be done on the way.
#include "CaptureStdout.h"
#include "ModifierScene.h"

#include <Inventor/fields/SoSFFloat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace modifierScene;

namespace {

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

struct Configuration {
    const char* what;
    const char* scene;
};

const Configuration bezierFits[] = {
    {"Bezier fit, OBJECT_BASED", "SoLineBezifier { modifyMethod OBJECT_BASED segments 4 }"},
    {"Bezier fit, PIXEL_BASED", "SoLineBezifier { segments 8 }"},
};

const Configuration perturbators[] = {
    {"RANDOM, PIXEL_BASED", "SoLinePerturbator { amplitude 3 }"},
    {"RANDOM, OBJECT_BASED", "SoLinePerturbator { modifyMethod OBJECT_BASED amplitude 3 }"},
    {"SINUS", "SoLinePerturbator { perturbateMethod SINUS numCycles 30 amplitude 3 }"},
};

// Points that are not finite, each in another coordinate.
const SbVec3f badPoints[] = {SbVec3f(notANumber, 5, 0), SbVec3f(infinity, 5, 0),
                             SbVec3f(10, -infinity, 0)};

bool sameBits(const SbVec3f& a, const SbVec3f& b)
{
    return std::memcmp(a.getValue(), b.getValue(), sizeof(float) * 3) == 0;
}

std::string text(const SbVec3f& p)
{
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
}

// What one render of a node gave: the set after it, and what it printed.
struct Outcome {
    LineSetSnapshot seen;
    std::string printed;
};

// Renders the configured node over the input, with the field (when named) set to the value
// through the API.
Outcome run(const Configuration& c, const LineSetSnapshot& input, const char* field = nullptr,
        float value = 0)
{
    SoNode* node = nodeFromText(c.scene);
    if (field) {
        SoSFFloat* f = static_cast<SoSFFloat*>(node->getField(field));
        EXPECT_NE(f, nullptr) << field;
        if (f)
            f->setValue(value);
    }
    Outcome r;
    CaptureStdout capture;
    r.seen = runNodes(input, {node});
    r.printed = capture.stop();
    return r;
}

// The vertices of a set in index order, and their parameterization (the -1 entries left out).
struct Vertices {
    std::vector<SbVec3f> points;
    std::vector<float> params;
};

Vertices vertices(const LineSetSnapshot& s)
{
    Vertices v;
    for (size_t i = 0; i < s.indices.size(); ++i) {
        if (s.indices[i] < 0)
            continue;
        v.points.push_back(s.coords[size_t(s.indices[i])]);
        if (!s.parameterization.empty())
            v.params.push_back(s.parameterization[i]);
    }
    return v;
}

// One polyline of the points, parameterized k / (m - 1) over `total` + 1 positions from `first`
// on, so a piece of a polyline keeps the values it has in the whole.
LineSetSnapshot polyline(const std::vector<SbVec3f>& points, int first = 0, int total = -1)
{
    LineSetSnapshot s;
    const int m = int(points.size());
    if (total < 0)
        total = m - 1;
    for (int k = 0; k < m; ++k) {
        s.coords.push_back(points[size_t(k)]);
        s.indices.push_back(k);
        s.parameterization.push_back(float(first + k) / float(total));
    }
    s.indices.push_back(-1);
    s.parameterization.push_back(-1.0f);
    return s;
}

int occurrences(const std::string& haystack, const std::string& needle)
{
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

// Every coordinate of the output is finite or, bit for bit, one of the input's points.
void expectNoNewNonFinite(const LineSetSnapshot& out, const LineSetSnapshot& in,
                          const std::string& what)
{
    for (const SbVec3f& p : out.coords) {
        if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
            continue;
        bool read = false;
        for (const SbVec3f& q : in.coords)
            read = read || sameBits(p, q);
        EXPECT_TRUE(read) << what << ": " << text(p) << " was not read";
    }
    for (float v : out.parameterization)
        EXPECT_TRUE(std::isfinite(v)) << what << ": parameterization " << v;
}

} // namespace

TEST(LineModifierNonFiniteRender, BezierFitPassesAVertexThroughAndCutsItsPolylineThere)
{
    const std::vector<SbVec3f> clean = {SbVec3f(-100, -50, 0), SbVec3f(-60, -20, 0),
                                        SbVec3f(20, -20, 0), SbVec3f(60, -50, 0)};
    for (const Configuration& c : bezierFits)
        for (const SbVec3f& bad : badPoints)
            for (int place : {0, 2, 4}) { // before the first, inner, after the last
                const std::string what =
                    std::string(c.what) + ", " + text(bad) + " at " + std::to_string(place);
                std::vector<SbVec3f> line = clean;
                line.insert(line.begin() + place, bad);
                const LineSetSnapshot input = polyline(line);
                const Outcome out = run(c, input);
                expectNoNewNonFinite(out.seen, input, what);

                // What the pieces on either side give alone, with the vertex between them.
                Vertices want;
                const std::vector<SbVec3f> before(clean.begin(), clean.begin() + place);
                const std::vector<SbVec3f> after(clean.begin() + place, clean.end());
                if (!before.empty())
                    want = vertices(run(c, polyline(before, 0, 4)).seen);
                want.points.push_back(bad);
                want.params.push_back(float(place) / 4.0f);
                if (!after.empty()) {
                    const Vertices rest = vertices(run(c, polyline(after, place + 1, 4)).seen);
                    want.points.insert(want.points.end(), rest.points.begin(), rest.points.end());
                    want.params.insert(want.params.end(), rest.params.begin(), rest.params.end());
                }
                const Vertices got = vertices(out.seen);
                ASSERT_EQ(got.points.size(), want.points.size()) << what;
                for (size_t k = 0; k < got.points.size(); ++k)
                    EXPECT_TRUE(sameBits(got.points[k], want.points[k]))
                        << what << ", vertex " << k << ": " << text(got.points[k]) << " for "
                        << text(want.points[k]);
                EXPECT_EQ(got.params, want.params) << what;
            }
}

TEST(LineModifierNonFiniteRender, FieldsTakeTheirDefaultsWithOneMessage)
{
    const LineSetSnapshot input = polyline({SbVec3f(-100, -50, 0), SbVec3f(-60, -20, 0),
                                            SbVec3f(-20, -35, 0), SbVec3f(20, -20, 0),
                                            SbVec3f(60, -50, 0), SbVec3f(100, -10, 0)});
    const struct {
        const Configuration* configurations;
        size_t count;
        const char* field;
        float defaultValue;
        const char* where;
    } nodes[] = {
        {bezierFits, std::size(bezierFits), "fitness", 0.25f, "SoLineBezifier::doAction"},
        {perturbators, std::size(perturbators), "amplitude", 1.0f, "SoLinePerturbator::doAction"},
    };
    for (const auto& n : nodes)
        for (size_t i = 0; i < n.count; ++i) {
            const Configuration& c = n.configurations[i];
            const Outcome reference = run(c, input, n.field, n.defaultValue);
            for (float value : {notANumber, infinity, -infinity}) {
                const Outcome out = run(c, input, n.field, value);
                char message[160];
                std::snprintf(message, sizeof message,
                              "%s: %s %g is not a finite number: the default %g is used", n.where,
                              n.field, double(value), double(n.defaultValue));
                const std::string what = std::string(c.what) + ", " + message;
                EXPECT_EQ(occurrences(out.printed, message), 1) << what << "\n" << out.printed;
                EXPECT_EQ(out.seen.indices, reference.seen.indices) << what;
                EXPECT_EQ(out.seen.coords, reference.seen.coords) << what;
                EXPECT_EQ(out.seen.parameterization, reference.seen.parameterization) << what;
            }
        }
    // The wavelength is no length: the set passes unchanged, as for one not positive.
    const Outcome out = run(perturbators[2], input, "numCycles", notANumber);
    EXPECT_EQ(occurrences(out.printed, "SoLinePerturbator::doAction: numCycles nan is not "
                                       "positive: the line set passes unchanged"),
              1)
        << out.printed;
    EXPECT_EQ(out.seen.coords, input.coords);
}

TEST(LineModifierNonFiniteRender, PerturbatorLeavesAVertexWhereItIsAndTheOthersAsIfCutThere)
{
    // A gentle curve of 9 vertices; the bad one replaces a vertex in the middle or at an end.
    std::vector<SbVec3f> clean;
    for (int k = 0; k < 9; ++k)
        clean.emplace_back(-100.0f + 25.0f * float(k), 20.0f * std::sin(float(k)), 0.0f);
    for (const Configuration& c : perturbators)
        for (const SbVec3f& bad : badPoints)
            for (int place : {0, 4, 8}) {
                const std::string what =
                    std::string(c.what) + ", " + text(bad) + " at " + std::to_string(place);
                std::vector<SbVec3f> line = clean;
                line[size_t(place)] = bad;
                const LineSetSnapshot input = polyline(line);
                const Outcome out = run(c, input);
                ASSERT_EQ(out.seen.coords.size(), line.size()) << what;
                expectNoNewNonFinite(out.seen, input, what);
                EXPECT_TRUE(sameBits(out.seen.coords[size_t(place)], bad)) << what;

                // The oracle: the clean curve, with the polyline cut at the vertex for the wave
                // (its pieces' arc lengths are their own); random offsets go by coordinate.
                LineSetSnapshot cut = polyline(clean);
                if (std::strstr(c.what, "SINUS")) {
                    cut.indices.clear();
                    for (int k = 0; k < 9; ++k) {
                        if (k != place)
                            cut.indices.push_back(k);
                        else if (k > 0 && k < 8)
                            cut.indices.push_back(-1);
                    }
                    cut.indices.push_back(-1);
                    cut.parameterization.clear();
                }
                const Outcome want = run(c, cut);
                for (size_t k = 0; k < line.size(); ++k) {
                    if (int(k) == place)
                        continue;
                    EXPECT_TRUE(sameBits(out.seen.coords[k], want.seen.coords[k]))
                        << what << ", vertex " << k << ": " << text(out.seen.coords[k])
                        << " for " << text(want.seen.coords[k]);
                }
            }
}
