// The hidden-line remover: lines drawn behind, beside and in front of a cube, the stroke
// triangles' back-face step (also on open and closed models), out-of-range input, and the cube's
// own silhouettes end to end.
#include "LinePixels.h"
#include "LineSetDrawing.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "OffscreenGL.h"
#include "RenderHarness.h"
#include "SilhouetteRig.h"
#include "StripModel.h"

#include "base/halfedge/HeTriangle.h"
#include "base/halfedge/HeVertex.h"
#include "base/halfedge/SbHeModelVz.h"
#include "lines/LineModes.h"
#include "lines/SoLineConcatenator.h"
#include "lines/SoLineCoordinateIndexElement.h"
#include "lines/SoLineHiddenLineRemover.h"
#include "lines/SoLineParameterizationElement.h"
#include "strokes/SoHeModelElementVz.h"
#include "strokes/SoLineTaperElementVz.h"
#include "strokes/SoLineTriangleElementVz.h"

#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <GL/glx.h> // last: its X11 macros clash with the test framework's names

namespace {

// Stroke triangles in a plane of constant z, built by hand.
class TriangleSet {
public:
    // Corners counter-clockwise seen from +z give the normal +z; the other order -z.
    HeTriangle* add(const SbVec3f& a, const SbVec3f& b, const SbVec3f& c)
    {
        vertices.emplace_back(new HeVertex[3]);
        HeVertex* v = vertices.back().get();
        v[0].position = a;
        v[1].position = b;
        v[2].position = c;
        triangles.emplace_back(new HeTriangle);
        HeTriangle* t = triangles.back().get();
        t->index = int(triangles.size()) - 1;
        for (int i = 0; i < 3; ++i)
            t->v[i] = &v[i];
        t->first = nullptr;
        t->normal = (b - a).cross(c - a);
        t->normal.normalize();
        return t;
    }

private:
    std::vector<std::unique_ptr<HeVertex[]>> vertices;
    std::vector<std::unique_ptr<HeTriangle>> triangles;
};

// Orthographic view along -z from z = 200 in which one unit is one pixel (width >= height), a
// cube of size 100 at the origin, the source, the remover and a probe.
struct CubeScene {
    CubeScene(const LineSetSnapshot* source, int height, bool withCube = true)
    {
        root = new SoSeparator;
        root->ref();
        SoOrthographicCamera* camera = new SoOrthographicCamera;
        camera->position = SbVec3f(0, 0, 200);
        camera->height = float(height);
        camera->nearDistance = 1;
        camera->farDistance = 400;
        root->addChild(camera);
        SoLightModel* light = new SoLightModel;
        light->model = SoLightModel::BASE_COLOR;
        root->addChild(light);
        if (withCube) {
            SoCube* cube = new SoCube;
            cube->width = cube->height = cube->depth = 100;
            root->addChild(cube);
        }
        root->addChild(newLineSetSource(source));
        remover = new SoLineHiddenLineRemover;
        root->addChild(remover);
        root->addChild(newLineSetProbe(&seen));
    }
    ~CubeScene() { root->unref(); }

    const LineSetSnapshot& render(int w, int h, int frames = 2)
    {
        renderScene(root, w, h, nullptr, SbColor(0, 0, 0), frames);
        return seen;
    }

    SoSeparator* root;
    SoLineHiddenLineRemover* remover;
    LineSetSnapshot seen;
};

int lineVertices(const std::vector<int32_t>& indices)
{
    int n = 0;
    for (int32_t i : indices)
        n += i != -1;
    return n;
}

// The per-vertex values stay aligned with the index list.
void expectAligned(const LineSetSnapshot& s, const LineSetSnapshot& in, const std::string& what)
{
    if (!in.parameterization.empty()) {
        ASSERT_EQ(s.parameterization.size(), s.indices.size()) << what;
        for (size_t i = 0; i < s.indices.size(); ++i)
            if (s.indices[i] == -1) {
                EXPECT_EQ(s.parameterization[i], -1.0f) << what << " separator " << i;
            }
    }
    if (!in.taper.empty()) {
        EXPECT_EQ(int(s.taper.size()), lineVertices(s.indices)) << what;
    }
    if (!in.triangles.empty()) {
        EXPECT_EQ(int(s.triangles.size()), lineVertices(s.indices)) << what;
    }
    for (int32_t i : s.indices)
        ASSERT_LT(i, int32_t(s.coords.size())) << what;
}

// Per output line vertex: its coordinate, parameterization, taper and triangle.
struct OutVertex {
    SbVec3f p;
    float parameter = 0, taper = 0;
    HeTriangle* triangle = nullptr;
};

std::vector<std::vector<OutVertex>> outputLines(const LineSetSnapshot& s)
{
    std::vector<std::vector<OutVertex>> lines(1);
    int k = 0;
    for (size_t i = 0; i < s.indices.size(); ++i) {
        if (s.indices[i] == -1) {
            lines.emplace_back();
            continue;
        }
        OutVertex v;
        v.p = s.coords[size_t(s.indices[i])];
        if (i < s.parameterization.size())
            v.parameter = s.parameterization[i];
        if (size_t(k) < s.taper.size())
            v.taper = s.taper[size_t(k)];
        if (size_t(k) < s.triangles.size())
            v.triangle = s.triangles[size_t(k)];
        ++k;
        lines.back().push_back(v);
    }
    lines.pop_back(); // after the last -1
    return lines;
}

// A polyline along y = y0, z = -100 from x0 to x1 with parameterization 0 .. 1 and taper
// 0.2 .. 1.0, both linear in x.
void addLine(LineSetSnapshot& s, float x0, float x1, float y0, float z = -100)
{
    const int32_t a = int32_t(s.coords.size());
    s.coords.emplace_back(x0, y0, z);
    s.coords.emplace_back(x1, y0, z);
    s.indices.insert(s.indices.end(), {a, a + 1, -1});
    s.parameterization.insert(s.parameterization.end(), {0.0f, 1.0f, -1.0f});
    s.taper.insert(s.taper.end(), {0.2f, 1.0f});
}

const int sizes[][2] = {{400, 400}, {437, 389}, {353, 331}};

struct DepthCase {
    const char* what;
    float maximalError;
    // Builds the input for a window of the given size.
    std::function<void(LineSetSnapshot&, int w, int h)> input;
    std::function<void(const LineSetSnapshot&, const LineSetSnapshot&, int w, int h)> check;
};

void expectIn(float v, float lo, float hi, const std::string& what)
{
    EXPECT_TRUE(v >= lo && v <= hi) << what << ": " << v << " not in [" << lo << ", " << hi << "]";
}

// The through-the-cube line: two pieces, cut within about a pixel of the cube's sides, with
// parameterization and taper in proportion to x.
void checkThroughCube(const LineSetSnapshot& s, const LineSetSnapshot& in, const std::string& what)
{
    expectAligned(s, in, what);
    const auto lines = outputLines(s);
    ASSERT_EQ(lines.size(), 2u) << what;
    ASSERT_EQ(lines[0].size(), 2u) << what;
    ASSERT_EQ(lines[1].size(), 2u) << what;
    EXPECT_EQ(lines[0][0].p, SbVec3f(-150, 0, -100)) << what;
    expectIn(lines[0][1].p[0], -52, -47, what + " end of the first piece");
    expectIn(lines[1][0].p[0], 47, 52, what + " start of the second piece");
    EXPECT_EQ(lines[1][1].p, SbVec3f(150, 0, -100)) << what;
    for (const auto& line : lines)
        for (const OutVertex& v : line) {
            EXPECT_NEAR(v.parameter, (v.p[0] + 150) / 300, 1e-4) << what << " at x " << v.p[0];
            EXPECT_NEAR(v.taper, 0.2f + 0.8f * (v.p[0] + 150) / 300, 1e-4)
                << what << " at x " << v.p[0];
        }
    EXPECT_EQ(s.coords.size(), 4u) << what; // two kept, two cut points
}

} // namespace

TEST(SoLineHiddenLineRemover, FieldsAndRegistration)
{
    const SoType type = SoLineHiddenLineRemover::getClassTypeId();
    ASSERT_FALSE(type.isBad());
    EXPECT_STREQ(type.getName().getString(), "SoLineHiddenLineRemover");
    EXPECT_EQ(type.getParent(), SoNode::getClassTypeId());
    SoLineHiddenLineRemover* node = new SoLineHiddenLineRemover;
    node->ref();
    EXPECT_FLOAT_EQ(node->maximalError.getValue(), 6.0f);
    EXPECT_TRUE(node->active.getValue());
    EXPECT_EQ(node->modifyMethod.getValue(), int(SoLineModifier::PIXEL_BASED));
    SoFieldList fields;
    node->getFields(fields);
    ASSERT_EQ(fields.getLength(), 3);
    SbName first;
    node->getFieldName(fields[0], first);
    EXPECT_STREQ(first.getString(), "modifyMethod");
    node->unref();
    SoSeparator* read = readScene("#Inventor V2.1 ascii\nSeparator { SoLineHiddenLineRemover { "
                                  "maximalError 2.5 active FALSE modifyMethod OBJECT_BASED } }\n");
    ASSERT_NE(read, nullptr);
    SoSearchAction search;
    search.setType(type);
    search.apply(read);
    ASSERT_NE(search.getPath(), nullptr);
    auto* remover = static_cast<SoLineHiddenLineRemover*>(search.getPath()->getTail());
    EXPECT_FLOAT_EQ(remover->maximalError.getValue(), 2.5f);
    EXPECT_FALSE(remover->active.getValue());
    read->unref();
}

TEST(SoLineHiddenLineRemoverRender, LinesAroundACube)
{
    const DepthCase cases[] = {
        {"through the cube", 6.0f, [](LineSetSnapshot& s, int, int) { addLine(s, -150, 150, 0); },
         [](const LineSetSnapshot& s, const LineSetSnapshot& in, int, int) {
             checkThroughCube(s, in, "through the cube");
         }},
        {"fully visible, renumbered", 6.0f,
         [](LineSetSnapshot& s, int, int) {
             // An unused coordinate first; B is used by both polylines.
             s.coords = {SbVec3f(0, -180, -100), SbVec3f(150, 100, -100), SbVec3f(-150, 100, -100),
                         SbVec3f(0, 130, -100)};
             s.indices = {2, 3, 1, -1, 3, 2, -1};
             s.parameterization = {0.0f, 0.5f, 1.0f, -1.0f, 0.0f, 1.0f, -1.0f};
         },
         [](const LineSetSnapshot& s, const LineSetSnapshot& in, int, int) {
             EXPECT_EQ(s.indices, (std::vector<int32_t>{0, 1, 2, -1, 1, 0, -1}));
             ASSERT_EQ(s.coords.size(), 3u);
             EXPECT_EQ(s.coords[0], in.coords[2]);
             EXPECT_EQ(s.coords[1], in.coords[3]);
             EXPECT_EQ(s.coords[2], in.coords[1]);
             EXPECT_EQ(s.parameterization, in.parameterization);
         }},
        {"fully hidden", 6.0f,
         [](LineSetSnapshot& s, int, int) {
             addLine(s, -30, 30, 0);
             addLine(s, -40, 40, 20);
         },
         [](const LineSetSnapshot& s, const LineSetSnapshot&, int, int) {
             EXPECT_TRUE(s.indices.empty());
             EXPECT_TRUE(s.taper.empty());
         }},
        {"segments shorter than the step are cut by bisection", 200.0f,
         [](LineSetSnapshot& s, int, int) {
             addLine(s, -100, 0, 0); // visible start
             addLine(s, 0, -100, 10); // hidden start
         },
         [](const LineSetSnapshot& s, const LineSetSnapshot& in, int, int) {
             expectAligned(s, in, "short");
             const auto lines = outputLines(s);
             ASSERT_EQ(lines.size(), 2u);
             ASSERT_EQ(lines[0].size(), 2u);
             ASSERT_EQ(lines[1].size(), 2u);
             EXPECT_EQ(lines[0][0].p[0], -100.0f);
             expectIn(lines[0][1].p[0], -52, -47, "short, visible start");
             expectIn(lines[1][0].p[0], -52, -47, "short, hidden start");
             EXPECT_EQ(lines[1][1].p[0], -100.0f);
             // Parameterization in proportion to the distance from the segment's start.
             EXPECT_NEAR(lines[0][1].parameter, (lines[0][1].p[0] + 100) / 100, 1e-4);
             EXPECT_NEAR(lines[1][0].parameter, -lines[1][0].p[0] / 100, 1e-4);
         }},
        {"vertices outside the viewport are hidden", 6.0f,
         [](LineSetSnapshot& s, int w, int h) {
             addLine(s, w / 2.0f - 40, w / 2.0f + 60, 100); // ends beyond the right border
             addLine(s, w / 2.0f - 30, w / 2.0f, 120);      // ends at window x = x0 + width
             s.coords.emplace_back(100, h / 2.0f - 30, -100); // ends at window y = y0 + height
             s.coords.emplace_back(100, h / 2.0f, -100);
             s.indices.insert(s.indices.end(), {4, 5, -1});
             s.parameterization.insert(s.parameterization.end(), {0.0f, 1.0f, -1.0f});
             s.taper.insert(s.taper.end(), {0.2f, 1.0f});
         },
         [](const LineSetSnapshot& s, const LineSetSnapshot& in, int w, int h) {
             expectAligned(s, in, "outside");
             const auto lines = outputLines(s);
             ASSERT_EQ(lines.size(), 3u);
             for (int i = 0; i < 3; ++i) {
                 ASSERT_EQ(lines[i].size(), 2u) << i;
                 EXPECT_EQ(lines[i][0].p, in.coords[2 * i]) << i;
             }
             // Within about a pixel of the border; a vertex on x0 + width or y0 + height
             // is replaced by a cut point inside.
             expectIn(lines[0][1].p[0], w / 2.0f - 3, w / 2.0f + 2, "beyond the border");
             expectIn(lines[1][1].p[0], w / 2.0f - 3, w / 2.0f - 0.001f, "at x0 + width");
             expectIn(lines[2][1].p[1], h / 2.0f - 3, h / 2.0f - 0.001f, "at y0 + height");
         }},
    };
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (const DepthCase& c : cases) {
            LineSetSnapshot source;
            c.input(source, w, h);
            CubeScene scene(&source, h);
            scene.remover->maximalError = c.maximalError;
            const LineSetSnapshot& seen = scene.render(w, h);
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(w) + "x" +
                         std::to_string(h));
            c.check(seen, source, w, h);
        }
    }
}

namespace {

// Renders root twice into a window `margin` pixels larger on every side than a w x h viewport
// placed in its middle, clearing the whole window first.
void renderInViewport(SoNode* root, int w, int h, int margin)
{
    GLSurface surface(w + 2 * margin, h + 2 * margin);
    ASSERT_TRUE(surface.valid() && surface.makeCurrent());
    SbViewportRegion viewport(short(w + 2 * margin), short(h + 2 * margin));
    viewport.setViewportPixels(short(margin), short(margin), short(w), short(h));
    SoGLRenderAction action(viewport);
    action.setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
    for (int frame = 0; frame < 2; ++frame) {
        glViewport(0, 0, w + 2 * margin, h + 2 * margin);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(root);
    }
    surface.restore();
}

} // namespace

TEST(SoLineHiddenLineRemoverRender, LinesEnteringFromEachEdgeAreCutAlikeWhereverTheViewportLies)
{
    // Lines beside the cube that cross one of the viewport's four edges, from an outer end some
    // way past the border (or a fraction of a pixel past it) to an inner end 60 pixels inside.
    // Window columns and rows are whole pixels counted the same way on both sides of zero, so
    // the result must not depend on where the viewport lies in the window: the same scene with
    // the viewport at the window's corner and 24 pixels into a larger window gives the same
    // line set.  (Columns truncated toward zero made -1 < x < 0 count as column 0.)
    struct Edge {
        const char* what;
        int axis;   // 0: a left or right edge, 1: a bottom or top one
        bool upper; // the right or top edge
    };
    const Edge edges[] = {{"left", 0, false}, {"right", 0, true}, {"bottom", 1, false},
                          {"top", 1, true}};
    // How far the outer end lies past the border, in pixels.
    const float pastBorder[] = {40.0f, 40.125f, 40.375f, 40.5f, 40.875f, 0.375f, 0.625f, 1.25f};
    const int margin = 24;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (const Edge& edge : edges)
            for (const float past : pastBorder)
                for (const float maximalError : {6.0f, 1.0f}) {
                    const float extent = float(edge.axis == 0 ? w : h);
                    const float border = edge.upper ? extent : 0.0f;
                    const float outward = edge.upper ? 1.0f : -1.0f;
                    // Object coordinates are window pixels from the viewport's centre.
                    auto point = [&](float along) {
                        SbVec3f p(0, 0, -100);
                        p[edge.axis] = along - extent / 2;
                        p[1 - edge.axis] = 80.0f;
                        return p;
                    };
                    LineSetSnapshot source;
                    source.coords = {point(border + outward * past),
                                     point(border - outward * 60.0f)};
                    source.indices = {0, 1, -1};
                    source.parameterization = {0.0f, 1.0f, -1.0f};
                    CubeScene scene(&source, h);
                    scene.remover->maximalError = maximalError;
                    const LineSetSnapshot atCorner = scene.render(w, h);
                    renderInViewport(scene.root, w, h, margin);
                    const LineSetSnapshot& inside = scene.seen;
                    const std::string what = std::string(edge.what) + " edge, " +
                                             std::to_string(past) + " past it, step " +
                                             std::to_string(maximalError) + " at " +
                                             std::to_string(w) + "x" + std::to_string(h);

                    // One piece from near the border (a cut point, unless the outer end rounds to
                    // a pixel inside) to the inner end.
                    const auto lines = outputLines(atCorner);
                    ASSERT_EQ(lines.size(), 1u) << what;
                    ASSERT_EQ(lines[0].size(), 2u) << what;
                    if (past >= 1.0f) {
                        EXPECT_NE(lines[0][0].p, source.coords[0]) << what << ": outer end kept";
                    }
                    EXPECT_EQ(lines[0][1].p, source.coords[1]) << what;
                    const float cut = lines[0][0].p[edge.axis] + extent / 2;
                    expectIn(cut, border - 2.0f, border + 2.0f, what + ": cut point");

                    // The same set with the viewport inside the window.
                    EXPECT_EQ(inside.indices, atCorner.indices) << what;
                    ASSERT_EQ(inside.coords.size(), atCorner.coords.size()) << what;
                    for (size_t i = 0; i < inside.coords.size(); ++i)
                        for (int c = 0; c < 3; ++c) {
                            EXPECT_NEAR(inside.coords[i][c], atCorner.coords[i][c], 1e-3f)
                                << what << ", coordinate " << i;
                        }
                    EXPECT_EQ(inside.parameterization.size(), atCorner.parameterization.size())
                        << what;
                }
    }
}

TEST(SoLineHiddenLineRemoverRender, CutPointsCarryTheirAttributesAndTriangles)
{
    // Three vertices, the middle one hidden inside the cube; the stroke triangles of the ends
    // lie around the cut points, the middle one far away.
    TriangleSet t;
    HeTriangle* left = t.add(SbVec3f(-300, -300, -100), SbVec3f(-45, -300, -100),
                             SbVec3f(-45, 300, -100));
    HeTriangle* far = t.add(SbVec3f(-400, 400, -100), SbVec3f(-350, 400, -100),
                            SbVec3f(-350, 450, -100));
    // Its left side lies at x = 55, a few units right of the second cut: not inside, but nearer
    // than the far one.
    HeTriangle* right = t.add(SbVec3f(55, -300, -100), SbVec3f(300, 300, -100),
                              SbVec3f(55, 300, -100));
    LineSetSnapshot source;
    source.coords = {SbVec3f(-150, 0, -100), SbVec3f(-20, 0, -100), SbVec3f(150, 0, -100)};
    source.indices = {0, 1, 2, -1};
    source.parameterization = {0.0f, 130.0f / 300.0f, 1.0f, -1.0f};
    source.taper = {1.0f, 0.5f, 0.2f};
    source.triangles = {left, far, right};
    // Taper piecewise linear in x through the three vertices.
    auto taperAt = [](float x) {
        return x < -20 ? 1.0f - 0.5f * (x + 150) / 130 : 0.5f - 0.3f * (x + 20) / 170;
    };
    for (const auto& size : sizes) {
        CubeScene scene(&source, size[1]);
        const LineSetSnapshot& seen = scene.render(size[0], size[1]);
        const std::string what = std::to_string(size[0]) + "x" + std::to_string(size[1]);
        expectAligned(seen, source, what);
        const auto lines = outputLines(seen);
        ASSERT_EQ(lines.size(), 2u) << what;
        ASSERT_EQ(lines[0].size(), 2u) << what;
        ASSERT_EQ(lines[1].size(), 2u) << what;
        expectIn(lines[0][1].p[0], -52, -47, what);
        expectIn(lines[1][0].p[0], 47, 52, what);
        for (const auto& line : lines)
            for (const OutVertex& v : line) {
                EXPECT_NEAR(v.parameter, (v.p[0] + 150) / 300, 1e-4) << what << " x " << v.p[0];
                EXPECT_NEAR(v.taper, taperAt(v.p[0]), 1e-4) << what << " x " << v.p[0];
            }
        EXPECT_EQ(lines[0][0].triangle, left) << what;
        EXPECT_EQ(lines[0][1].triangle, left) << what << ": the cut lies in the first triangle";
        EXPECT_EQ(lines[1][0].triangle, right) << what << ": the nearer of two outside ones";
        EXPECT_EQ(lines[1][1].triangle, right) << what;
    }
}

TEST(SoLineHiddenLineRemoverRender, BackFacingStrokesVanishBeforeTheDepthTest)
{
    // Strokes in front of the cube, all visible to the depth test.  Triangles facing the viewer
    // (+z) and away (-z).
    TriangleSet t;
    HeTriangle* front = t.add(SbVec3f(0, 0, 100), SbVec3f(1, 0, 100), SbVec3f(0, 1, 100));
    HeTriangle* back = t.add(SbVec3f(0, 0, 100), SbVec3f(0, 1, 100), SbVec3f(1, 0, 100));
    // Within the tolerance of facing sideways: still front.
    HeTriangle* edgeOn = t.add(SbVec3f(0, 0, 100), SbVec3f(1, 0, 100), SbVec3f(0, 0, 101));
    LineSetSnapshot source;
    for (float x : {-100.0f, -50.0f, 0.0f, 50.0f, 100.0f})
        source.coords.emplace_back(x, 150, 100);
    source.coords.emplace_back(-100, -150, 100);
    source.coords.emplace_back(100, -150, 100);
    source.coords.emplace_back(0, -120, 100);
    // Front, back, back, front, front: the first vertex's successor is culled, so the polyline
    // starts at the next surviving pair.  Then a stretch on back triangles only, and a short
    // one on an edge-on triangle.
    source.indices = {0, 1, 2, 3, 4, -1, 5, 6, -1, 7, 5, -1};
    source.parameterization = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -1.0f,
                               0.0f, 1.0f, -1.0f, 0.0f, 1.0f, -1.0f};
    source.taper = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    source.triangles = {front, back, back, front, front, back, back, edgeOn, edgeOn};
    CubeScene scene(&source, 400);
    const LineSetSnapshot& seen = scene.render(400, 400);
    expectAligned(seen, source, "back faces");
    EXPECT_EQ(seen.indices, (std::vector<int32_t>{0, 1, 2, -1, 3, 4, -1}));
    ASSERT_EQ(seen.coords.size(), 5u);
    EXPECT_EQ(seen.coords[0], source.coords[2]);
    EXPECT_EQ(seen.coords[2], source.coords[4]);
    EXPECT_EQ(seen.coords[3], source.coords[7]);
    EXPECT_EQ(seen.parameterization,
              (std::vector<float>{0.5f, 0.75f, 1.0f, -1.0f, 0.0f, 1.0f, -1.0f}));
    EXPECT_EQ(seen.taper, (std::vector<float>{0.3f, 0.4f, 0.5f, 0.8f, 0.9f}));
    EXPECT_EQ(seen.triangles, (std::vector<HeTriangle*>{back, front, front, edgeOn, edgeOn}));
}

TEST(SoLineHiddenLineRemoverRender, SmallOrSwitchedOffSetsPassUnchanged)
{
    TriangleSet t;
    HeTriangle* back = t.add(SbVec3f(0, 0, 100), SbVec3f(0, 1, 100), SbVec3f(1, 0, 100));
    struct PassCase {
        const char* what;
        bool active;
        LineSetSnapshot input;
        bool emptied; // the back-face step left nothing: indices, taper and triangles emptied
    };
    LineSetSnapshot hidden; // would be removed whole if the node worked on it
    addLine(hidden, -30, 30, 0);
    LineSetSnapshot twoEntries = hidden;
    twoEntries.indices = {0, 1};
    twoEntries.parameterization = {0.0f, 1.0f};
    LineSetSnapshot oneCoordinate;
    oneCoordinate.coords = {SbVec3f(0, 0, -100)};
    oneCoordinate.indices = {0, 0, -1};
    LineSetSnapshot allBack = hidden;
    allBack.triangles = {back, back};
    const PassCase cases[] = {
        {"active FALSE", false, hidden, false},
        {"under 3 index entries", true, twoEntries, false},
        {"under 2 coordinates", true, oneCoordinate, false},
        {"back-face step leaves nothing", true, allBack, true},
    };
    for (const PassCase& c : cases) {
        LineSetSnapshot source = c.input;
        CubeScene scene(&source, 400);
        scene.remover->active = c.active;
        const LineSetSnapshot& seen = scene.render(400, 400);
        EXPECT_EQ(seen.coords, source.coords) << c.what;
        EXPECT_EQ(seen.parameterization, source.parameterization) << c.what;
        if (c.emptied) {
            EXPECT_TRUE(seen.indices.empty()) << c.what;
            EXPECT_TRUE(seen.taper.empty()) << c.what;
            EXPECT_TRUE(seen.triangles.empty()) << c.what;
        } else {
            EXPECT_EQ(seen.indices, source.indices) << c.what;
            EXPECT_EQ(seen.taper, source.taper) << c.what;
            EXPECT_EQ(seen.triangles, source.triangles) << c.what;
        }
    }
}

TEST(SoLineHiddenLineRemoverRender, SamplingStepOutOfRangeStillEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float error : {0.0f, -4.0f, nan, 1e-30f, 0.3f}) {
        LineSetSnapshot source;
        addLine(source, -150, 150, 0);
        CubeScene scene(&source, 400);
        scene.remover->maximalError = error;
        checkThroughCube(scene.render(437, 389), source, "maximalError " + std::to_string(error));
    }
    // A step longer than the line: no samples inside, both ends visible, the line stays whole.
    for (float error : {1e30f, inf}) {
        LineSetSnapshot source;
        addLine(source, -150, 150, 0);
        CubeScene scene(&source, 400);
        scene.remover->maximalError = error;
        const LineSetSnapshot& seen = scene.render(437, 389);
        EXPECT_EQ(seen.indices, source.indices) << error;
        EXPECT_EQ(seen.coords, source.coords) << error;
    }
}

TEST(SoLineHiddenLineRemoverRender, BrokenAndHugeCoordinatesStayBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const int w = 437, h = 389;
    LineSetSnapshot source;
    addLine(source, -150, 150, 0); // coordinates 0, 1: the usual two pieces
    source.coords.emplace_back(nan, 0, -100);            // 2
    source.coords.emplace_back(0, inf, -100);            // 3
    source.coords.emplace_back(1e30f, 100, -100);        // 4: far right, beyond any guard
    source.coords.emplace_back(-150, 100, -100);         // 5
    source.coords.emplace_back(-3e38f, -3e38f, -3e38f);  // 6
    // A broken coordinate breaks its polyline; an index out of range too.
    source.indices.insert(source.indices.end(),
                          {2, 0, 3, -1, 5, 4, -1, 6, 5, -1, 42, -7, -1, -1, 5, 99, -1});
    source.parameterization.clear();
    source.taper.clear();
    CubeScene scene(&source, h);
    const LineSetSnapshot& seen = scene.render(w, h);
    for (const SbVec3f& p : seen.coords)
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
            << p[0] << " " << p[1] << " " << p[2];
    const auto lines = outputLines(seen);
    ASSERT_EQ(lines.size(), 4u);
    // The usual pieces, then the lines toward the far points cut at the borders they cross.
    expectIn(lines[0][1].p[0], -52, -47, "first piece");
    expectIn(lines[1][0].p[0], 47, 52, "second piece");
    ASSERT_EQ(lines[2].size(), 2u);
    EXPECT_EQ(lines[2][0].p, SbVec3f(-150, 100, -100));
    expectIn(lines[2][1].p[0], w / 2.0f - 4, w / 2.0f + 2, "far line at the right border");
    EXPECT_NEAR(lines[2][1].p[1], 100.0f, 1e-3);
    ASSERT_EQ(lines[3].size(), 2u);
    expectIn(lines[3][0].p[0], -w / 2.0f - 3, -w / 2.0f + 4, "far line at the left border");
    EXPECT_NEAR(lines[3][0].p[1] - 100, lines[3][0].p[0] + 150, 0.5f) << "on the diagonal";
    EXPECT_EQ(lines[3][1].p, SbVec3f(-150, 100, -100));
}

namespace {

// Window pixel (x right, y up) of a point seen by the camera in a w x h window.
SbVec2f pixelOf(SoCamera* camera, int w, int h, const SbVec3f& p)
{
    const float aspect = float(w) / float(h);
    SbViewVolume volume = camera->getViewVolume(aspect);
    if (aspect < 1.0f)
        volume.scale(1.0f / aspect);
    SbVec3f s;
    volume.projectToScreen(p, s);
    return SbVec2f(s[0] * w, s[1] * h);
}

} // namespace

TEST(SoLineHiddenLineRemoverRender, LinesPassingBehindTheEyeKeepTheirVisiblePart)
{
    // A perspective view from z = 200 along -z; a line above the cube from behind the eye to far
    // in front.  Its visible part runs from the top border down to where it passes behind the
    // cube's top front edge; both ends of that part are cut points.
    LineSetSnapshot source;
    source.coords = {SbVec3f(0, 150, 400), SbVec3f(0, 150, -400)};
    source.indices = {0, 1, -1};
    source.parameterization = {0.0f, 1.0f, -1.0f};
    SoSeparator* root = new SoSeparator;
    root->ref();
    SoPerspectiveCamera* camera = new SoPerspectiveCamera;
    camera->position = SbVec3f(0, 0, 200);
    camera->nearDistance = 1;
    camera->farDistance = 1000;
    root->addChild(camera);
    SoCube* cube = new SoCube;
    cube->width = cube->height = cube->depth = 100;
    root->addChild(cube);
    root->addChild(newLineSetSource(&source));
    SoLineHiddenLineRemover* remover = new SoLineHiddenLineRemover;
    root->addChild(remover);
    LineSetSnapshot seen;
    root->addChild(newLineSetProbe(&seen));
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        renderScene(root, w, h, nullptr, SbColor(0, 0, 0), 2);
        const std::string what = std::to_string(w) + "x" + std::to_string(h);
        const auto lines = outputLines(seen);
        ASSERT_EQ(lines.size(), 1u) << what;
        ASSERT_EQ(lines[0].size(), 2u) << what;
        const SbVec3f& top = lines[0][0].p;
        const SbVec3f& bottom = lines[0][1].p;
        EXPECT_LT(top[2], 200.0f) << what << ": in front of the eye";
        EXPECT_NEAR(pixelOf(camera, w, h, top)[1], float(h), 3.0f) << what;
        const float edge = pixelOf(camera, w, h, SbVec3f(0, 50, 50))[1];
        EXPECT_NEAR(pixelOf(camera, w, h, bottom)[1], edge, 2.5f) << what;
        // Cut points lie on the line, with parameterization by screen distance in between.
        for (const OutVertex& v : lines[0]) {
            EXPECT_NEAR(v.p[0], 0.0f, 1e-3) << what;
            EXPECT_NEAR(v.p[1], 150.0f, 1e-3) << what;
            EXPECT_GT(v.parameter, 0.0f) << what;
            EXPECT_LT(v.parameter, 1.0f) << what;
        }
        EXPECT_LT(lines[0][0].parameter, lines[0][1].parameter) << what;
    }
    root->unref();
}

TEST(SoLineHiddenLineRemoverRender, RunsEveryFrameInsideACachingSeparator)
{
    // Nothing else in the separator keeps it from being cached.
    LineSetSnapshot source;
    source.invalidateCaches = false;
    addLine(source, -150, 150, 0);
    SoSeparator* root = new SoSeparator;
    root->ref();
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->position = SbVec3f(0, 0, 200);
    camera->height = 400;
    camera->nearDistance = 1;
    camera->farDistance = 400;
    root->addChild(camera);
    SoSeparator* cached = new SoSeparator;
    cached->renderCaching = SoSeparator::ON;
    root->addChild(cached);
    SoCube* cube = new SoCube;
    cube->width = cube->height = cube->depth = 100;
    cached->addChild(cube);
    cached->addChild(newLineSetSource(&source));
    cached->addChild(new SoLineHiddenLineRemover);
    LineSetSnapshot seen;
    cached->addChild(newLineSetProbe(&seen, false));
    renderScene(root, 400, 400, nullptr, SbColor(0, 0, 0), 5);
    EXPECT_EQ(seen.traversals, 5);
    checkThroughCube(seen, source, "cached separator");
    root->unref();
}

TEST(SoLineHiddenLineRemover, WithoutAGLContextTheSetStays)
{
    ASSERT_EQ(glXGetCurrentContext(), nullptr);
    LineSetSnapshot source;
    addLine(source, -30, 30, 0);
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(newLineSetSource(&source));
    root->addChild(new SoLineHiddenLineRemover);
    std::vector<int32_t> indices;
    const SbVec3f* coords = nullptr;
    SoCallback* probe = new SoCallback;
    struct Seen {
        std::vector<int32_t>* indices;
        const SbVec3f** coords;
    } out{&indices, &coords};
    probe->setCallback(
        [](void* data, SoAction* action) {
            if (!action->isOfType(SoCallbackAction::getClassTypeId()))
                return;
            Seen* seen = static_cast<Seen*>(data);
            SoState* state = action->getState();
            const SbLineArray<int32_t> lines = SoLineCoordinateIndexElement::get(state);
            seen->indices->assign(lines.values, lines.values + lines.num);
            *seen->coords = SoCoordinateElement::getInstance(state)->getArrayPtr3();
        },
        &out);
    root->addChild(probe);
    SoCallbackAction action;
    action.apply(root);
    EXPECT_EQ(indices, source.indices);
    EXPECT_EQ(coords, source.coords.data());
    root->unref();
}

// ----------------------------------------------------------------------------------------------
// End to end: the cube's silhouette and sharp edges, joined into polylines, cut by the remover.

namespace {

// Joins the current two-entry polylines into longer ones through shared coordinates, also where
// three meet (unlike the concatenator), so polylines turn from visible edges onto hidden ones.
struct Joiner {
    std::vector<int32_t> joined;

    static void run(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        Joiner* self = static_cast<Joiner*>(data);
        SoState* state = action->getState();
        SoCacheElement::invalidate(state);
        const SbLineArray<int32_t> lines = SoLineCoordinateIndexElement::get(state);
        std::vector<std::pair<int32_t, int32_t>> segments;
        for (int32_t i = 0; i + 2 < lines.num + 1; i += 3)
            if (i + 1 < lines.num && lines[i] >= 0 && lines[i + 1] >= 0)
                segments.emplace_back(lines[i], lines[i + 1]);
        std::multimap<int32_t, size_t> at;
        for (size_t s = 0; s < segments.size(); ++s) {
            at.emplace(segments[s].first, s);
            at.emplace(segments[s].second, s);
        }
        std::vector<bool> used(segments.size(), false);
        self->joined.clear();
        for (size_t s = 0; s < segments.size(); ++s) {
            if (used[s])
                continue;
            used[s] = true;
            std::vector<int32_t> chain = {segments[s].first, segments[s].second};
            for (bool extended = true; extended;) {
                extended = false;
                auto range = at.equal_range(chain.back());
                for (auto it = range.first; it != range.second; ++it)
                    if (!used[it->second]) {
                        used[it->second] = true;
                        const auto& seg = segments[it->second];
                        chain.push_back(seg.first == chain.back() ? seg.second : seg.first);
                        extended = true;
                        break;
                    }
            }
            self->joined.insert(self->joined.end(), chain.begin(), chain.end());
            self->joined.push_back(-1);
        }
        SoLineCoordinateIndexElement::set(state, action->getCurPathTail(),
                                          int32_t(self->joined.size()), self->joined.data());
    }
};

} // namespace

TEST(SoLineHiddenLineRemoverRender, CubeSilhouettesComeOutAsTheVisibleOutline)
{
    cameraStaticMode = meshZigZagMode = triangleChunkMode = 0;
    const std::vector<SbVec3f> corner = TriangleModel::cube().points;
    // Seen from (+, +, +) the three edges at corner 0 are hidden.
    const std::vector<std::pair<int, int>> visibleEdges = {
        {1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}, {6, 2}, {6, 5}, {6, 7}};
    const std::vector<std::pair<int, int>> hiddenEdges = {{0, 1}, {0, 3}, {0, 4}};
    const std::string text = "#Inventor V2.1 ascii\nSeparator {\n LightModel { model BASE_COLOR }\n"
                             " BaseColor { rgb 0.5 0.5 0.5 }\n PolygonOffset { factor 1 units 1 }\n"
                             " SoGenerateWingedEdge { " +
                             TriangleModel::cube().inventorText() +
                             " }\n SoGenerateSilhouette { sendLines TRUE }\n}\n";
    const int windowSizes[][2] = {{157, 97}, {203, 150}, {250, 211}};
    for (bool perspective : {false, true}) {
        SbVec3f d(-5.3f, -2.1f, -1.7f);
        d.normalize();
        SoCamera* camera;
        if (perspective) {
            camera = new SoPerspectiveCamera;
            camera->position = -7.0f * d;
        } else {
            SoOrthographicCamera* ortho = new SoOrthographicCamera;
            ortho->height = 4.5f;
            camera = ortho;
            camera->position = -6.0f * d;
        }
        camera->ref();
        camera->orientation = SbRotation(SbVec3f(0, 0, -1), d);
        camera->nearDistance = 1.0f;
        camera->farDistance = 20.0f;
        for (const auto& size : windowSizes) {
            for (bool byHand : {true, false}) {
                const int w = size[0], h = size[1];
                const std::string what = std::string(perspective ? "perspective " : "orthographic ") +
                                         std::to_string(w) + "x" + std::to_string(h) +
                                         (byHand ? ", joined by hand" : ", concatenated");
                SoSeparator* root = readScene(text);
                ASSERT_NE(root, nullptr);
                Joiner joiner;
                if (byHand) {
                    SoCallback* join = new SoCallback;
                    join->setCallback(Joiner::run, &joiner);
                    root->addChild(join);
                } else {
                    root->addChild(new SoLineConcatenator);
                }
                root->addChild(new SoLineHiddenLineRemover);
                LineSetSnapshot seen;
                root->addChild(newLineSetProbe(&seen));
                SoCallback* draw = new SoCallback;
                draw->setCallback(drawLineSetInGreen, nullptr);
                root->addChild(draw);
                const RenderResult r = renderScene(root, w, h, camera, SbColor(0, 0, 0), 2);
                root->unref();

                // The hand-joined input had all twelve edges in longer polylines.
                if (byHand) {
                    EXPECT_LT(joiner.joined.size(), 36u) << what;
                }
                // What a person sees: lines along the visible edges, none along the hidden ones.
                std::vector<std::pair<SbVec2f, SbVec2f>> visible;
                for (auto e : visibleEdges) {
                    visible.emplace_back(pixelOf(camera, w, h, corner[e.first]),
                                         pixelOf(camera, w, h, corner[e.second]));
                    const SbVec2f mid = (visible.back().first + visible.back().second) * 0.5f;
                    EXPECT_TRUE(lineNear(r, mid, 1)) << what << ": visible edge " << e.first << "-"
                                                     << e.second;
                }
                for (auto e : hiddenEdges) {
                    const SbVec2f mid =
                        pixelOf(camera, w, h, (corner[e.first] + corner[e.second]) * 0.5f);
                    EXPECT_FALSE(lineNear(r, mid, 1)) << what << ": hidden edge " << e.first << "-"
                                                      << e.second;
                }
                // Every piece lies on a visible edge, and together they cover the visible edges.
                float keptLength = 0, visibleLength = 0;
                for (const auto& s : visible)
                    visibleLength += (s.second - s.first).length();
                for (const auto& line : seen.polylines())
                    for (size_t i = 0; i + 1 < line.size(); ++i) {
                        const SbVec2f a = pixelOf(camera, w, h, seen.coords[size_t(line[i])]);
                        const SbVec2f b = pixelOf(camera, w, h, seen.coords[size_t(line[i + 1])]);
                        keptLength += (b - a).length();
                        float nearest = 1e9f;
                        for (const auto& s : visible)
                            nearest = std::min(nearest, distanceToSegment((a + b) * 0.5f, s.first,
                                                                          s.second));
                        EXPECT_LT(nearest, 1.5f) << what << ": a piece off the visible edges";
                    }
                EXPECT_NEAR(keptLength, visibleLength, 8.0f) << what;
            }
        }
        camera->unref();
    }
}

// ----------------------------------------------------------------------------------------------
// Strokes on the triangles of a real half-edge model: an open sheet may be seen from behind.

namespace {

// Publishes a short stroke across every triangle of the state's half-edge model, from a point
// near its first corner's edge to one near its second's, each vertex carrying the triangle.
struct TriangleStrokes {
    std::vector<SbVec3f> coords;
    std::vector<int32_t> indices;
    std::vector<HeTriangle*> triangles;

    static void run(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        TriangleStrokes* self = static_cast<TriangleStrokes*>(data);
        SoState* state = action->getState();
        SoCacheElement::invalidate(state);
        const SbHeModelVz* model = SoHeModelElementVz::get(state);
        self->coords.clear();
        self->indices.clear();
        self->triangles.clear();
        if (!model)
            return;
        for (HeTriangle* t : model->triangles) {
            const SbVec3f centre = (t->v[0]->position + t->v[1]->position + t->v[2]->position) / 3.0f;
            const SbVec3f along = (t->v[1]->position - t->v[0]->position) * 0.25f;
            const int32_t a = int32_t(self->coords.size());
            self->coords.push_back(centre - along);
            self->coords.push_back(centre + along);
            self->indices.insert(self->indices.end(), {a, a + 1, -1});
            self->triangles.insert(self->triangles.end(), {t, t});
        }
        SoNode* node = action->getCurPathTail();
        SoCoordinateElement::set3(state, node, int32_t(self->coords.size()), self->coords.data());
        SoLineCoordinateIndexElement::set(state, node, int32_t(self->indices.size()), self->indices.data());
        SoLineTriangleElementVz::set(state, node, int32_t(self->triangles.size()), self->triangles.data());
    }
};

struct StrokedModel {
    RenderResult image;
    LineSetSnapshot kept; // its triangles belong to a model that is gone
    int strokes = 0;      // given to the remover
    int keptOnBackFaces = 0; // kept vertices whose triangles face away from the viewer
};

// The model (grey, its polygons pushed back as the application does), its half-edge model, a
// stroke on every triangle, the remover and the kept strokes drawn in green, seen along `view`
// (orthographic, from the side it points away from, y up).
StrokedModel strokedModel(const StripModel& model, const SbVec3f& view, int size = 160)
{
    StrokedModel out;
    SoSeparator* root = readScene("#Inventor V2.1 ascii\nSeparator {\n LightModel { model BASE_COLOR }\n"
                                  " BaseColor { rgb 0.5 0.5 0.5 }\n PolygonOffset { factor 1 units 1 }\n"
                                  " SoGenerateWingedEdge { " +
                                  model.inventorText() + " }\n SoGenerateHeModelVz { }\n}\n");
    if (!root)
        return out;
    TriangleStrokes strokes;
    SoCallback* source = new SoCallback;
    source->setCallback(TriangleStrokes::run, &strokes);
    root->addChild(source);
    root->addChild(new SoLineHiddenLineRemover);
    root->addChild(newLineSetProbe(&out.kept));
    SoCallback* draw = new SoCallback;
    draw->setCallback(drawLineSetInGreen, nullptr);
    root->addChild(draw);
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->ref();
    SbVec3f d = view;
    d.normalize();
    camera->position = -6.0f * d;
    camera->pointAt(SbVec3f(0, 0, 0), SbVec3f(0, 1, 0));
    camera->height = 3.0f;
    camera->nearDistance = 1.0f;
    camera->farDistance = 12.0f;
    out.image = renderScene(root, size, size, camera, SbColor(1, 1, 1), 2);
    out.strokes = int(strokes.triangles.size() / 2);
    for (const HeTriangle* t : out.kept.triangles)
        out.keptOnBackFaces += t->normal.dot(-d) > -0.000001f ? 0 : 1;
    camera->unref();
    root->unref();
    return out;
}

int greenPixels(const RenderResult& r)
{
    int n = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            n += isLine(r.color(x, y)) ? 1 : 0;
    return n;
}

} // namespace

TEST(SoLineHiddenLineRemoverRender, AnOpenSheetSeenFromBehindKeepsItsStrokes)
{
    // A gently curved sheet with a border, its faces toward +z, seen from the front and from
    // behind: from both sides every stroke is in view, and the depth test alone keeps them.
    const StripModel sheet = StripModel::heightField(6, 0.2f, [](float x, float y) {
        return 0.1f * (x * x - 0.5f * y * y);
    });
    const StrokedModel front = strokedModel(sheet, SbVec3f(0.1f, 0.2f, -1));
    const StrokedModel behind = strokedModel(sheet, SbVec3f(0.1f, 0.2f, 1));
    ASSERT_GT(front.strokes, 100);
    EXPECT_EQ(behind.strokes, front.strokes);
    EXPECT_EQ(front.kept.polylines().size(), size_t(front.strokes));
    EXPECT_EQ(behind.kept.polylines().size(), size_t(behind.strokes));
    EXPECT_EQ(front.keptOnBackFaces, 0);
    EXPECT_EQ(behind.keptOnBackFaces, 2 * behind.strokes);
    // What a person sees: as many strokes drawn from behind as from the front.
    const int seenFront = greenPixels(front.image), seenBehind = greenPixels(behind.image);
    EXPECT_GT(seenFront, 4 * front.strokes);
    EXPECT_GT(seenBehind, seenFront * 9 / 10);
    EXPECT_LT(seenBehind, seenFront * 11 / 10);
}

TEST(SoLineHiddenLineRemoverRender, ClosedModelsStillLoseTheStrokesOfTheirBackFaces)
{
    // A closed sphere seen from outside keeps only strokes on triangles that face the viewer.
    // Opened at the back (out of view), its inside is hidden from the viewer by the depth test
    // alone: the same picture, but for strokes of the far side that the depth test's 3 x 3
    // pixels let through right at the outline.
    const SbVec3f view(0.2f, -0.1f, -1);
    const StripModel closed = StripModel::icosphere(1.0f, 3);
    StripModel opened = StripModel::icosphere(1.0f, 3);
    opened.withHoleAt(view);
    const int size = 160;
    const StrokedModel sphere = strokedModel(closed, view, size);
    const StrokedModel open = strokedModel(opened, view, size);
    ASSERT_GT(sphere.strokes, 1000);
    EXPECT_EQ(sphere.keptOnBackFaces, 0);
    EXPECT_LT(sphere.kept.polylines().size(), size_t(sphere.strokes) * 6 / 10);
    EXPECT_GT(sphere.kept.polylines().size(), size_t(sphere.strokes) * 4 / 10);
    EXPECT_GT(open.keptOnBackFaces, 0);
    const int seenClosed = greenPixels(sphere.image);
    EXPECT_GT(seenClosed, 0);
    // Every line pixel of one picture has one of the other within a pixel, except the open
    // sphere's along the outline (the sphere's radius is size / 3 pixels about the centre).
    const float centre = size / 2.0f, radius = size / 3.0f;
    int missing = 0, extraInside = 0, extraAtOutline = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const SbVec2f p(x + 0.5f, y + 0.5f);
            if (isLine(sphere.image.color(x, y)) && !lineNear(open.image, p, 1))
                ++missing;
            if (isLine(open.image.color(x, y)) && !lineNear(sphere.image, p, 1)) {
                const float fromOutline = std::fabs((p - SbVec2f(centre, centre)).length() - radius);
                (fromOutline <= 3.0f ? extraAtOutline : extraInside) += 1;
            }
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(extraInside, 0);
    EXPECT_LT(extraAtOutline, seenClosed / 5);
}
