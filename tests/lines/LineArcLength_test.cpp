// The arc-length parameter of the parameterization node and the texture-coordinate generator
// (every textureMethod): known polylines, entries outside the coordinates, zero-length
// polylines, too little input, callback traversals, a textured ribbon, and GEOS's normalised
// projection as an oracle on random polylines under a perspective camera.
#include "CaptureStdout.h"
#include "FloatingPointTraps.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"

#include "lines/SoLineParameterization.h"
#include "lines/SoLineShape.h"
#include "lines/SoLineTextureCoordinateGenerator.h"
#include "lines/SoLineThickener.h"

#include <Inventor/SbVec2d.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Values = std::vector<float>;

// The node under test: the parameterization, or the texture-coordinate generator with one of
// its methods.
struct Kind {
    const char* name;
    bool parameterization;
    int textureMethod;
};
const Kind kinds[] = {
    {"parameterization", true, 0},
    {"texture LINE_LENGTH", false, SoLineTextureCoordinateGenerator::LINE_LENGTH},
    {"texture TEXTURE_LENGTH", false, SoLineTextureCoordinateGenerator::TEXTURE_LENGTH},
    {"texture PER_SEGMENT", false, SoLineTextureCoordinateGenerator::PER_SEGMENT},
};

SoNode* makeNode(const Kind& kind)
{
    if (kind.parameterization)
        return new SoLineParameterization;
    SoLineTextureCoordinateGenerator* node = new SoLineTextureCoordinateGenerator;
    node->textureMethod = kind.textureMethod;
    return node;
}

// The values a node of this kind publishes for a list whose parameterization is `expected`:
// the texture coordinates have none at the separators.
Values forKind(const Kind& kind, const Values& expected, const std::vector<int32_t>& indices)
{
    if (kind.parameterization)
        return expected;
    Values perVertex;
    for (size_t i = 0; i < expected.size(); ++i)
        if (indices[i] != -1)
            perVertex.push_back(expected[i]);
    return perVertex;
}

const Values& published(const Kind& kind, const LineSetSnapshot& seen)
{
    return kind.parameterization ? seen.parameterization : seen.textureCoords;
}

// The output tests' view: 200 x 100 pixels, one unit one pixel (two screen units).
SoOrthographicCamera* unitCamera()
{
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->position.setValue(0, 0, 10);
    camera->height = 100;
    camera->nearDistance = 1;
    camera->farDistance = 20;
    return camera;
}

// Camera, source, node, probe, in a render (or a callback) traversal: what the probe saw.
LineSetSnapshot run(const Kind& kind, const LineSetSnapshot& input, bool callback = false)
{
    LineSetSnapshot seen;
    seen.recordCallbacks = callback;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(unitCamera());
    root->addChild(newLineSetSource(&input));
    root->addChild(makeNode(kind));
    root->addChild(newLineSetProbe(&seen));
    if (callback) {
        SoCallbackAction action(SbViewportRegion(200, 100));
        action.apply(root);
    } else {
        renderScene(root, 200, 100);
    }
    root->unref();
    EXPECT_EQ(seen.traversals, 1);
    EXPECT_EQ(seen.indices, input.indices); // never changed
    EXPECT_EQ(seen.coords.size(), input.coords.size());
    return seen;
}

void expectValues(const Values& seen, const Values& expected, float tolerance = 1e-6f)
{
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], tolerance) << "value " << i;
}

LineSetSnapshot lineSet(std::vector<SbVec3f> coords, std::vector<int32_t> indices)
{
    LineSetSnapshot set;
    set.coords = std::move(coords);
    set.indices = std::move(indices);
    return set;
}

} // namespace

TEST(LineArcLengthRender, KnownPolylinesInEveryNode)
{
    // Coordinates in units, one unit being two screen units.
    const std::vector<SbVec3f> straight = {SbVec3f(0, 0, 0), SbVec3f(5, 0, 0), SbVec3f(20, 0, 0)};
    const std::vector<SbVec3f> twoLines = {SbVec3f(-50, -20, 0), SbVec3f(-30, -20, 0),
                                           SbVec3f(10, -20, 0),  SbVec3f(10, 10, 0),
                                           SbVec3f(0, 30, 0),    SbVec3f(40, 30, 0),
                                           SbVec3f(40, 50, 0)};
    // Two points on the line of sight project onto the third.
    const std::vector<SbVec3f> flat = {SbVec3f(0, 0, 0), SbVec3f(10, 0, 0), SbVec3f(3, 3, 0),
                                       SbVec3f(3, 3, 5), SbVec3f(3, 3, -5)};
    struct Case {
        const char* name;
        std::vector<SbVec3f> coords;
        std::vector<int32_t> indices;
        Values expected; // the parameterization
    };
    const Case cases[] = {
        {"10 and 30 screen units", straight, {0, 1, 2, -1}, {0, 0.25f, 1, -1}},
        {"two polylines",
         twoLines,
         {0, 1, 2, 3, -1, 4, 5, 6, -1},
         {0, 0.222222f, 0.666667f, 1, -1, 0, 0.666667f, 1, -1}},
        // Each polyline on its own: a zero-length one after a normal one gets 0, not the 1 of
        // the polyline before.
        {"zero length after a normal polyline",
         flat,
         {0, 1, -1, 2, 3, 4, -1},
         {0, 1, -1, 0, 0, 0, -1}},
        {"zero length first", flat, {2, 3, -1, 0, 1, -1}, {0, 0, -1, 0, 1, -1}},
        // An entry outside the coordinates takes the running value and adds no length.
        {"entry past the coordinates",
         straight,
         {0, 1, 9, 1, 2, -1},
         {0, 0.25f, 0.25f, 0.25f, 1, -1}},
        {"entry below -1", straight, {0, -4, 1, 2, -1}, {0, 0, 0, 1, -1}},
        {"unended list", straight, {0, 1, 2}, {0, 0.25f, 1}},
        {"empty polylines", straight, {-1, 0, 1, -1, -1, 1, 2, -1}, {-1, 0, 1, -1, -1, 0, 1, -1}},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            const LineSetSnapshot seen = run(kind, lineSet(c.coords, c.indices));
            expectValues(published(kind, seen), forKind(kind, c.expected, c.indices));
            // The other element is not touched.
            const Values& other = kind.parameterization ? seen.textureCoords : seen.parameterization;
            EXPECT_TRUE(other.empty());
        }
    }
}

TEST(LineArcLengthRender, CallbackTraversalsGiveTheSameValues)
{
    const LineSetSnapshot input =
        lineSet({SbVec3f(-50, -20, 0), SbVec3f(-30, -20, 0), SbVec3f(10, -20, 0),
                 SbVec3f(10, 10, 0), SbVec3f(0, 30, 0), SbVec3f(40, 30, 0), SbVec3f(40, 50, 0)},
                {0, 1, 2, 3, -1, 4, 5, 6, -1});
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Values rendered = published(kind, run(kind, input));
        const LineSetSnapshot called = run(kind, input, true);
        EXPECT_EQ(published(kind, called), rendered);
        EXPECT_EQ(rendered.size(), kind.parameterization ? 9u : 7u);
    }
}

TEST(LineArcLengthRender, TooLittleLeavesTheIncomingValues)
{
    struct Case {
        const char* name;
        std::vector<SbVec3f> coords;
        std::vector<int32_t> indices;
    };
    const Case cases[] = {
        {"one coordinate", {SbVec3f(0, 0, 0)}, {0, 0, -1}},
        {"two index entries", {SbVec3f(0, 0, 0), SbVec3f(5, 0, 0)}, {0, 1}},
        {"no index list", {SbVec3f(0, 0, 0), SbVec3f(5, 0, 0)}, {}},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            LineSetSnapshot input = lineSet(c.coords, c.indices);
            input.parameterization = {0.5f, 0.5f, -1};
            input.textureCoords = {0.5f, 0.5f};
            const LineSetSnapshot seen = run(kind, input);
            EXPECT_EQ(seen.parameterization, input.parameterization);
            EXPECT_EQ(seen.textureCoords, input.textureCoords);
        }
    }
}

// What a person sees: a thick line textured red then green along its length, from either node,
// over several frames.
TEST(LineArcLengthRender, TexturesARibbonAlongItsLength)
{
    for (const Kind& kind : {kinds[0], kinds[1]}) {
        SCOPED_TRACE(kind.name);
        // Three vertices, unevenly spaced: the colour changes halfway along the length, at
        // x = 0, not at the middle vertex.
        const LineSetSnapshot input =
            lineSet({SbVec3f(-40, 0, 0), SbVec3f(-30, 0, 0), SbVec3f(40, 0, 0)}, {0, 1, 2, -1});
        SoSeparator* root = readScene(
            "Separator { BaseColor { rgb 1 1 1 } Texture2 { image 2 1 4 0xff0000ff 0x00ff00ff "
            "model REPLACE wrapS CLAMP wrapT CLAMP } }");
        ASSERT_TRUE(root);
        root->insertChild(unitCamera(), 0);
        root->addChild(newLineSetSource(&input));
        root->addChild(makeNode(kind));
        SoLineThickener* thickener = new SoLineThickener;
        thickener->amplitude = 6;
        root->addChild(thickener);
        SoLineShape* shape = new SoLineShape;
        shape->useSoLineParameterization = kind.parameterization;
        root->addChild(shape);
        CaptureStdout capture;
        const RenderResult r = renderScene(root, 200, 100, nullptr, SbColor(0, 0, 0), 3);
        const std::string once = "glTexCoord2f(0)(0.000) glTexCoord2f(1)(0.125) "
                                 "glTexCoord2f(2)(1.000) ";
        EXPECT_EQ(capture.stop(), once + once + once);
        root->unref();
        // Pixel column c covers x from c - 100 to c - 99: red up to x = -20 (a quarter of the
        // length), green from x = 20 (three quarters).
        for (int column : {65, 75, 85}) {
            EXPECT_GT(r.color(column, 50)[0], 0.8f) << column;
            EXPECT_LT(r.color(column, 50)[1], 0.2f) << column;
        }
        for (int column : {115, 125, 135}) {
            EXPECT_GT(r.color(column, 50)[1], 0.8f) << column;
            EXPECT_LT(r.color(column, 50)[0], 0.2f) << column;
        }
    }
}

namespace {

// Screen units of p under the camera's view of a square window of `size` pixels, in double
// precision from the camera's own matrices.
SbVec2d screenOf(const SbViewVolume& volume, const SbVec3f& p, int size)
{
    SbMatrix affine, projection;
    volume.getMatrices(affine, projection);
    const SbMatrix m = affine * projection; // row vectors: affine first
    double h[4];
    for (int c = 0; c < 4; ++c)
        h[c] = double(p[0]) * m[0][c] + double(p[1]) * m[1][c] + double(p[2]) * m[2][c] + m[3][c];
    return SbVec2d(size * h[0] / h[3], size * h[1] / h[3]);
}

// GEOS's normalised projection of every vertex onto the polyline through them.
std::vector<double> geosParameters(const std::vector<SbVec2d>& screen)
{
    FloatingPointTrapsMasked masked; // GEOS may compute infinities on purpose
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, unsigned(screen.size()), 2);
    for (size_t i = 0; i < screen.size(); ++i)
        GEOSCoordSeq_setXY_r(geos, sequence, unsigned(i), screen[i][0], screen[i][1]);
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos, sequence);
    std::vector<double> result;
    for (const SbVec2d& s : screen) {
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos, s[0], s[1]);
        result.push_back(GEOSProjectNormalized_r(geos, line, point));
        GEOSGeom_destroy_r(geos, point);
    }
    GEOSGeom_destroy_r(geos, line);
    GEOS_finish_r(geos);
    return result;
}

} // namespace

// 20 random polylines in front of a perspective camera, their vertices at random depths and
// ordered by their screen x, so each polyline is x-monotone on screen and every vertex projects
// onto itself: GEOS's normalised projection of a vertex is then its arc-length parameter.
TEST(LineArcLengthOracleRender, AgreesWithGeosNormalisedProjection)
{
    const int size = 256;
    SoPerspectiveCamera* camera = new SoPerspectiveCamera;
    camera->ref();
    camera->position.setValue(3, -2, 40);
    camera->orientation.setValue(SbRotation(SbVec3f(1, 1, 0), 0.2f));
    camera->nearDistance = 1;
    camera->farDistance = 100;
    const SbViewVolume volume = camera->getViewVolume(1.0f);

    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> coordinate(-12, 12), depth(-15, 15);
    std::uniform_int_distribution<int> vertices(3, 12);
    LineSetSnapshot input;
    std::vector<std::vector<double>> expected;
    for (int line = 0; line < 20; ++line) {
        std::vector<SbVec3f> points(size_t(vertices(random)));
        for (SbVec3f& p : points)
            p.setValue(coordinate(random), coordinate(random), depth(random));
        std::sort(points.begin(), points.end(), [&](const SbVec3f& a, const SbVec3f& b) {
            return screenOf(volume, a, size)[0] < screenOf(volume, b, size)[0];
        });
        std::vector<SbVec2d> screen;
        for (const SbVec3f& p : points) {
            screen.push_back(screenOf(volume, p, size));
            input.indices.push_back(int32_t(input.coords.size()));
            input.coords.push_back(p);
        }
        input.indices.push_back(-1);
        expected.push_back(geosParameters(screen));
    }

    for (const Kind& kind : {kinds[0], kinds[1]}) {
        SCOPED_TRACE(kind.name);
        LineSetSnapshot seen;
        SoSeparator* root = new SoSeparator;
        root->ref();
        root->addChild(camera);
        root->addChild(newLineSetSource(&input));
        root->addChild(makeNode(kind));
        root->addChild(newLineSetProbe(&seen));
        renderScene(root, size, size);
        root->unref();
        const Values& values = published(kind, seen);
        ASSERT_EQ(values.size(),
                  kind.parameterization ? input.indices.size() : input.coords.size());
        size_t at = 0;
        double worst = 0;
        for (const std::vector<double>& line : expected) {
            for (double value : line) {
                EXPECT_NEAR(values[at], value, 1e-6) << "value " << at;
                worst = std::max(worst, std::abs(double(values[at]) - value));
                ++at;
            }
            if (kind.parameterization) {
                EXPECT_EQ(values[at], -1.0f);
                ++at;
            }
        }
        char worstText[32];
        std::snprintf(worstText, sizeof worstText, "%.3g", worst);
        RecordProperty(kind.parameterization ? "worstParameterization" : "worstTextureCoordinate",
                       worstText);
    }
    camera->unref();
}
