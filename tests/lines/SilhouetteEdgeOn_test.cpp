// Walls seen exactly edge-on: a chamfered ring with a bore and a chamfered box, looked at along
// their walls, through the application's line pipeline (silhouettes, concatenator, hidden-line
// remover, purifiers) and through the silhouette node's own drawing.  Their outline must be
// drawn all round, as it is when the view is tilted by one degree.
#include "LinePixels.h"
#include "LineSetDrawing.h"
#include "RenderHarness.h"
#include "StripModel.h"

#include "lines/LineModes.h"
#include "lines/SoLineCoordinateIndexElement.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;

// The closed surface swept by a profile of (radius, z) points turned about the z axis in `around`
// steps from the angle `start`; profile points on the axis (radius 0) become one point.  Wound
// outward.
StripModel revolved(const std::vector<std::array<float, 2>>& profile, int around, double start)
{
    std::vector<SbVec3f> points;
    std::vector<std::vector<int>> ring; // point numbers by profile point and step
    for (const auto& rz : profile) {
        ring.emplace_back();
        for (int k = 0; k < around; ++k) {
            if (rz[0] == 0.0f && k > 0) {
                ring.back().push_back(ring.back().front());
                continue;
            }
            const double a = start + 2.0 * pi * k / around;
            ring.back().push_back(int(points.size()));
            points.emplace_back(float(rz[0] * std::cos(a)), float(rz[0] * std::sin(a)), rz[1]);
        }
    }
    std::vector<std::array<int, 3>> triangles;
    const size_t n = profile.size();
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < around; ++k) {
            const size_t j = (i + 1) % n;
            const int l = (k + 1) % around;
            const int a = ring[i][k], b = ring[i][l], c = ring[j][l], d = ring[j][k];
            if (a != b)
                triangles.push_back({a, b, c});
            if (c != d)
                triangles.push_back({a, c, d});
        }
    // Outward: a positive enclosed volume.
    double volume = 0;
    for (const auto& t : triangles)
        volume += points[t[0]].dot(points[t[1]].cross(points[t[2]]));
    if (volume < 0)
        for (auto& t : triangles)
            std::swap(t[1], t[2]);
    return StripModel::triangles(points, triangles);
}

// A ring of outer radius 1 with a bore of radius 0.4, 0.6 high about z = 0, every rim chamfered
// by 0.05 at 45 degrees, so that no edge is sharp at the default crease angle: its outline seen
// along z is silhouette edges only, where the chamfers meet the walls.
const float outer = 1.0f, bore = 0.4f, half = 0.3f, chamfer = 0.05f;
StripModel ring()
{
    return revolved({{bore + chamfer, -half},
                     {outer - chamfer, -half},
                     {outer, -half + chamfer},
                     {outer, half - chamfer},
                     {outer - chamfer, half},
                     {bore + chamfer, half},
                     {bore, half - chamfer},
                     {bore, -half + chamfer}},
                    96, 0.0);
}

// A box whose four sides face +-x and +-y, their distance from the axis `side`, its top and
// bottom rims chamfered (its upright corners are sharp, but seen along z they are points).
const float side = 0.8f;
StripModel box()
{
    const float r = side * std::sqrt(2.0f), c = chamfer * std::sqrt(2.0f);
    return revolved({{0.0f, -half}, {r - c, -half}, {r, -half + chamfer}, {r, half - chamfer},
                     {r - c, half}, {0.0f, half}},
                    4, pi / 4);
}

const int size = 240;
const float viewHeight = 2.6f; // one unit is about 92 pixels

// The model drawn grey with its lines in green, seen along -z tilted by `tilt` degrees about x.
// pipeline: the application's nodes after the silhouette extraction; the node draws its own
// visible edges instead.
RenderResult picture(const StripModel& model, bool pipeline, double tilt)
{
    const std::string lines =
        pipeline ? " SoGenerateSilhouette { sendLines TRUE }\n SoLineConcatenator { }\n"
                   " SoLineHiddenLineRemover { }\n"
                   " SoLinePurifier { purifyMethod ELIMINATE_ZIG_ZAGS }\n"
                   " SoLinePurifier { purifyMethod ELIMINATE_SHORT_SEGMENTS }\n"
                   " SoLinePurifier { purifyMethod ELIMINATE_SHARP_ANGLES }\n"
                 : " SoGenerateSilhouette { sendLines FALSE antialiasing FALSE }\n";
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSeparator {\n LightModel { model BASE_COLOR }\n"
                                  " BaseColor { rgb 0.5 0.5 0.5 }\n PolygonOffset { factor 1 units 1 }\n"
                                  " SoGenerateWingedEdge { " +
                                  model.inventorText() + " }\n" + lines + "}\n");
    if (!root)
        return RenderResult();
    if (pipeline) {
        SoCallback* draw = new SoCallback;
        draw->setCallback(drawLineSetInGreen, nullptr);
        root->addChild(draw);
    }
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->ref();
    const SbRotation turn(SbVec3f(1, 0, 0), float(tilt * pi / 180.0));
    camera->orientation = turn;
    SbVec3f back;
    turn.multVec(SbVec3f(0, 0, 5), back);
    camera->position = back;
    camera->height = viewHeight;
    camera->nearDistance = 1.0f;
    camera->farDistance = 10.0f;
    const RenderResult r = renderScene(root, size, size, camera, SbColor(1, 1, 1), 2);
    camera->unref();
    root->unref();
    return r;
}

// The window pixel of a point on the model's mid plane z = 0 (the tilt moves the rims by less
// than a pixel).
SbVec2f pixelOf(float x, float y)
{
    const float scale = float(size) / viewHeight;
    return SbVec2f(size / 2.0f + x * scale, size / 2.0f + y * scale);
}

// How many of `count` points along an outline, given by angle, have no line within 2 pixels.
template <class Outline>
int missingAlong(const RenderResult& r, int count, Outline outline)
{
    int missing = 0;
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * pi * (i + 0.5) / count;
        missing += lineNear(r, outline(a), 2) ? 0 : 1;
    }
    return missing;
}

SbVec2f onCircle(float radius, double a)
{
    return pixelOf(float(radius * std::cos(a)), float(radius * std::sin(a)));
}

// The point of the square |x|, |y| <= side at angle a from its centre.
SbVec2f onSquare(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    const double t = side / std::max(std::fabs(c), std::fabs(s));
    return pixelOf(float(t * c), float(t * s));
}

// Line pixels of one picture with no line pixel of the other within 2 pixels.
int linePixelsApart(const RenderResult& a, const RenderResult& b)
{
    int apart = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (isLine(a.color(x, y)) && !lineNear(b, SbVec2f(x + 0.5f, y + 0.5f), 2))
                ++apart;
    return apart;
}

int linePixels(const RenderResult& r)
{
    int n = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            n += isLine(r.color(x, y)) ? 1 : 0;
    return n;
}

class SilhouetteEdgeOnRender : public ::testing::Test {
protected:
    void SetUp() override { cameraStaticMode = meshZigZagMode = triangleChunkMode = 0; }
    void TearDown() override { cameraStaticMode = meshZigZagMode = triangleChunkMode = 0; }
};

} // namespace

TEST_F(SilhouetteEdgeOnRender, ARingWithABoreSeenAlongItsWallsHasItsWholeOutline)
{
    const StripModel model = ring();
    for (bool pipeline : {true, false}) {
        const std::string how = pipeline ? "line pipeline" : "drawn by the silhouette node";
        const RenderResult straight = picture(model, pipeline, 0.0);
        const RenderResult tilted = picture(model, pipeline, 1.0);
        ASSERT_EQ(straight.width, size) << how;
        ASSERT_EQ(tilted.width, size) << how;
        for (const RenderResult* r : {&straight, &tilted}) {
            const std::string what = how + (r == &straight ? ", along the walls" : ", tilted by 1 degree");
            EXPECT_EQ(missingAlong(*r, 180, [](double a) { return onCircle(outer, a); }), 0)
                << what << ": the outer rim";
            EXPECT_EQ(missingAlong(*r, 90, [](double a) { return onCircle(bore, a); }), 0)
                << what << ": the bore";
            // Nothing but the two circles: no line across the top between them.
            EXPECT_EQ(missingAlong(*r, 90, [](double a) { return onCircle(0.7f, a); }), 90) << what;
        }
        // The same picture as at one degree, within the lines' own width.
        const int n = linePixels(straight);
        EXPECT_GT(n, 0) << how;
        EXPECT_LE(linePixelsApart(straight, tilted), n / 100) << how;
        EXPECT_LE(linePixelsApart(tilted, straight), n / 100) << how;
    }
}

TEST_F(SilhouetteEdgeOnRender, ABoxWithItsSidesEdgeOnHasItsWholeOutline)
{
    const StripModel model = box();
    for (bool pipeline : {true, false}) {
        const std::string how = pipeline ? "line pipeline" : "drawn by the silhouette node";
        // Tilted about x, the sides facing +-x stay exactly edge-on.
        const RenderResult straight = picture(model, pipeline, 0.0);
        const RenderResult tilted = picture(model, pipeline, 1.0);
        ASSERT_EQ(straight.width, size) << how;
        ASSERT_EQ(tilted.width, size) << how;
        for (const RenderResult* r : {&straight, &tilted}) {
            const std::string what = how + (r == &straight ? ", along the sides" : ", tilted by 1 degree");
            EXPECT_EQ(missingAlong(*r, 160, onSquare), 0) << what << ": the outline";
        }
        const int n = linePixels(straight);
        EXPECT_GT(n, 0) << how;
        EXPECT_LE(linePixelsApart(straight, tilted), n / 100) << how;
        EXPECT_LE(linePixelsApart(tilted, straight), n / 100) << how;
    }
}
