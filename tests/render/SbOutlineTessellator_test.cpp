// The outline tessellator on its own: its feedback pass captures what a plain feedback pass of
// the same children captures; the contours are the boundary of the union of the projected
// polygons (two apart give two, two overlapping one, whichever way each polygon faces); combine
// vertices come from a pool sized by the previous tessellation; the walk over the feedback
// skips the tokens that are not polygons and stops where the buffer stops making sense; the
// polygons are merged in the window plane, whatever their depths.
#include "OffscreenGL.h"
#include "OutlineScene.h"
#include "RenderHarness.h"

#include "render/SbOutlineTessellator.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace outline_scene;

namespace {

// Records the contours in window coordinates and shows the buffers.
class Recorder : public SbOutlineTessellator {
public:
    void beginContour(GLenum type) override
    {
        types.push_back(type);
        contours.emplace_back();
    }
    void emitVertex(void* vertexData) override
    {
        const GLfloat* v = static_cast<const GLfloat*>(vertexData);
        contours.back().emplace_back(v[0], v[1], v[2]);
    }
    void endContour() override { ++ends; }
    void reportError(GLenum errorCode) override { errors.push_back(errorCode); }

    void clear()
    {
        types.clear();
        contours.clear();
        ends = 0;
        errors.clear();
    }
    // Replaces the feedback by the given values, as if a pass had written them.
    void setFeedback(const std::vector<GLfloat>& values)
    {
        feedback.reset(new GLfloat[std::max<std::size_t>(values.size(), 1)]);
        std::copy(values.begin(), values.end(), feedback.get());
        feedbackCapacity = feedbackCount = static_cast<std::int32_t>(values.size());
    }
    // The polygons of the last feedback pass.
    std::vector<std::vector<SbVec3f>> capturedPolygons() const
    {
        std::vector<std::vector<SbVec3f>> polygons;
        for (std::int32_t i = 0; i < feedbackCount;) {
            const GLint token = GLint(feedback[i++]);
            EXPECT_EQ(token, GL_POLYGON_TOKEN) << "at " << i - 1;
            if (token != GL_POLYGON_TOKEN)
                break;
            const GLint n = GLint(feedback[i++]);
            polygons.emplace_back();
            for (GLint k = 0; k < n; ++k, i += 3)
                polygons.back().emplace_back(feedback[i], feedback[i + 1], feedback[i + 2]);
        }
        return polygons;
    }
    std::int32_t capacity() const { return feedbackCapacity; }
    std::int32_t count() const { return feedbackCount; }
    std::int32_t poolSize() const { return poolCapacity; }
    std::int32_t combined() const { return poolUsed; }
    bool overflowFreed() const { return overflow == nullptr; }
    using SbOutlineTessellator::grownFeedbackSize;

    std::vector<GLenum> types;
    std::vector<std::vector<SbVec3f>> contours;
    int ends = 0;
    std::vector<GLenum> errors;
};

// A callback node that runs the recorder's feedback pass over `children` and tessellates, at
// every GL render.
struct Extraction {
    Recorder recorder;
    SoGroup* children;
    int runs = 0;

    explicit Extraction(SoGroup* c) : children(c) { children->ref(); }
    ~Extraction() { children->unref(); }

    static void run(void* data, SoAction* action)
    {
        if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
            return;
        Extraction& self = *static_cast<Extraction*>(data);
        SoCacheElement::invalidate(action->getState());
        self.recorder.clear();
        self.recorder.renderFeedback(self.children->getChildren(),
                                     static_cast<SoGLRenderAction*>(action));
        self.recorder.tessellate();
        ++self.runs;
    }
};

// Solid spheres (complexity 1) of the given radius centred at the x positions.
SoGroup* spheres(float radius, std::vector<float> xs)
{
    SoGroup* group = new SoGroup;
    SoShapeHints* solid = new SoShapeHints;
    solid->vertexOrdering = SoShapeHints::COUNTERCLOCKWISE;
    solid->shapeType = SoShapeHints::SOLID;
    group->addChild(solid);
    SoComplexity* complexity = new SoComplexity;
    complexity->value = 1.0f;
    group->addChild(complexity);
    for (float x : xs) {
        SoSeparator* part = new SoSeparator;
        SoTranslation* at = new SoTranslation;
        at->translation.setValue(x, 0, 0);
        part->addChild(at);
        SoSphere* sphere = new SoSphere;
        sphere->radius = radius;
        part->addChild(sphere);
        group->addChild(part);
    }
    return group;
}

// camera, extraction callback.
SoSeparator* extractionScene(Extraction& extraction)
{
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(camera());
    SoCallback* node = new SoCallback;
    node->setCallback(Extraction::run, &extraction);
    root->addChild(node);
    return root;
}

// The window position of an object-space x on the axis.
float windowX(float x)
{
    return viewCentre + pixelsPerUnit * x;
}

TEST(SbOutlineTessellatorRender, CapturesWhatAPlainFeedbackPassCaptures)
{
    Extraction extraction(spheres(1.0f, {0.0f}));
    SoSeparator* root = extractionScene(extraction);
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    view.render(root);
    ASSERT_EQ(extraction.runs, 1);

    SoSeparator* plain = new SoSeparator;
    plain->ref();
    plain->addChild(camera());
    plain->addChild(extraction.children);
    const RenderView::Feedback reference = view.feedback(plain);
    plain->unref();
    ASSERT_FALSE(reference.overflow);
    ASSERT_TRUE(reference.lines.empty() && reference.points.empty());

    const std::vector<std::vector<SbVec3f>> captured = extraction.recorder.capturedPolygons();
    EXPECT_EQ(captured, reference.polygons);
    EXPECT_EQ(extraction.recorder.count(), feedbackFloats(reference));
    // The buffer is the one of the last pass: the first size above the feedback.
    long long size = 5000;
    for (int pass = 1; pass < passesFor(feedbackFloats(reference)); ++pass)
        size += size / 2;
    EXPECT_EQ(extraction.recorder.capacity(), size);

    // One contour, a closed loop on the silhouette circle.
    ASSERT_EQ(extraction.recorder.contours.size(), 1u);
    EXPECT_EQ(extraction.recorder.types[0], GLenum(GL_LINE_LOOP));
    EXPECT_EQ(extraction.recorder.ends, 1);
    EXPECT_TRUE(extraction.recorder.errors.empty());
    for (const SbVec3f& v : extraction.recorder.contours[0]) {
        const float r = radiusOf(SbVec2f(v[0], v[1]));
        EXPECT_GT(r, 49.0f);
        EXPECT_LT(r, 50.5f);
        EXPECT_NEAR(v[2], 0.5f, 0.1f) << "window depth of the silhouette";
    }
    root->unref();
}

TEST(SbOutlineTessellator, TheFeedbackBufferGrowsByHalfUpToTheLargestCountGLTakes)
{
    EXPECT_EQ(Recorder::grownFeedbackSize(5000), 7500);
    EXPECT_EQ(Recorder::grownFeedbackSize(7500), 11250);
    EXPECT_EQ(Recorder::grownFeedbackSize(11250), 16875);
    EXPECT_EQ(Recorder::grownFeedbackSize(16875), 25312);
    // From 5000 floats 31 growths stay within a GLsizei; the 32nd would pass it, and the
    // loop stops instead of handing GL a count it cannot take.
    std::int64_t size = 5000;
    int growths = 0;
    while (Recorder::grownFeedbackSize(size) != 0) {
        size = Recorder::grownFeedbackSize(size);
        ++growths;
        ASSERT_LE(growths, 40);
    }
    EXPECT_EQ(growths, 31);
    EXPECT_LE(size, std::numeric_limits<GLsizei>::max());
    EXPECT_GT(size + size / 2, std::numeric_limits<GLsizei>::max());
}

TEST(SbOutlineTessellatorRender, ContoursBoundTheUnionOfTheScreenImage)
{
    // Spheres of radius 0.8 (40 pixels) with their centres a given distance apart.
    const struct {
        float distance;
        std::size_t contours;
    } cases[] = {{2.4f, 2}, {1.0f, 1}, {0.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("centres " + std::to_string(c.distance) + " apart");
        const float left = -c.distance / 2, right = c.distance / 2;
        Extraction extraction(spheres(0.8f, {left, right}));
        SoSeparator* root = extractionScene(extraction);
        RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
        view.render(root);
        ASSERT_EQ(extraction.recorder.contours.size(), c.contours);
        EXPECT_TRUE(extraction.recorder.errors.empty());
        // Every vertex lies on one circle and outside the other: on the union's boundary.
        std::size_t vertices = 0;
        for (const auto& contour : extraction.recorder.contours)
            for (const SbVec3f& v : contour) {
                const SbVec2f p(v[0], v[1]);
                const float a = radiusOf(p, windowX(left)), b = radiusOf(p, windowX(right));
                EXPECT_NEAR(std::min(a, b), 40.0f, 1.0f);
                EXPECT_GT(std::max(a, b), 39.0f);
                ++vertices;
            }
        EXPECT_GT(vertices, 30u);
        root->unref();
    }
}

TEST(SbOutlineTessellatorRender, CombineVerticesComeFromAPoolSizedByTheLastTessellation)
{
    // Two overlapping spheres: their projected polygons cross, so the tessellator combines.
    Extraction extraction(spheres(0.8f, {-0.5f, 0.5f}));
    SoSeparator* root = extractionScene(extraction);
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));

    view.render(root);
    const std::int32_t combined = extraction.recorder.combined();
    EXPECT_GT(combined, 0);
    EXPECT_EQ(extraction.recorder.poolSize(), 0) << "the first tessellation has no pool";
    EXPECT_TRUE(extraction.recorder.overflowFreed());
    const auto first = extraction.recorder.contours;

    view.render(root);
    EXPECT_EQ(extraction.recorder.poolSize(), combined);
    EXPECT_EQ(extraction.recorder.combined(), combined);
    EXPECT_TRUE(extraction.recorder.overflowFreed());
    EXPECT_EQ(extraction.recorder.contours, first);
    root->unref();
}

// A polygon token with its vertices (x, y at depth 0.5).
void addPolygon(std::vector<GLfloat>& values, const std::vector<SbVec2f>& corners)
{
    values.push_back(GLfloat(GL_POLYGON_TOKEN));
    values.push_back(GLfloat(corners.size()));
    for (const SbVec2f& c : corners) {
        values.push_back(c[0]);
        values.push_back(c[1]);
        values.push_back(0.5f);
    }
}

// A polygon token with its vertices in window coordinates, depth included.
void addPolygon(std::vector<GLfloat>& values, const std::vector<SbVec3f>& corners)
{
    values.push_back(GLfloat(GL_POLYGON_TOKEN));
    values.push_back(GLfloat(corners.size()));
    for (const SbVec3f& c : corners)
        values.insert(values.end(), {c[0], c[1], c[2]});
}

std::vector<SbVec2f> square(float x, float y, float side, bool clockwise = false)
{
    std::vector<SbVec2f> corners = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    if (clockwise)
        std::reverse(corners.begin(), corners.end());
    return corners;
}

TEST(SbOutlineTessellatorRender, TheWalkSkipsOtherTokensAndStopsWhereTheBufferEnds)
{
    GLSurface surface(16, 16); // tessellate saves and restores GL state
    ASSERT_TRUE(surface.valid() && surface.makeCurrent());

    std::vector<GLfloat> a, b;
    addPolygon(a, square(10, 10, 40));
    addPolygon(b, square(100, 10, 40));
    auto join = [](std::initializer_list<std::vector<GLfloat>> parts) {
        std::vector<GLfloat> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    std::vector<GLfloat> others = {GLfloat(GL_POINT_TOKEN), 1, 2, 0,
                                   GLfloat(GL_LINE_TOKEN), 1, 2, 0, 3, 4, 0,
                                   GLfloat(GL_LINE_RESET_TOKEN), 1, 2, 0, 3, 4, 0,
                                   GLfloat(GL_PASS_THROUGH_TOKEN), 7,
                                   GLfloat(GL_BITMAP_TOKEN), 1, 2, 0,
                                   GLfloat(GL_DRAW_PIXEL_TOKEN), 1, 2, 0,
                                   GLfloat(GL_COPY_PIXEL_TOKEN), 1, 2, 0};
    std::vector<GLfloat> clockwiseA, overlapping, grid;
    addPolygon(clockwiseA, square(10, 10, 40, true));
    addPolygon(overlapping, square(30, 30, 40));
    for (int i = 0; i < 4; ++i) // alternately clockwise
        addPolygon(grid, square(10 + 20 * (i % 2), 10 + 20 * (i / 2), 20, i % 2 == 1));
    // Half a pixel wide, their depth running from 0 to 1 across them: a plane fitted through
    // all the vertices would stand upright in the window, and the squares seen in it would be
    // lines.  They are merged in the window plane.
    std::vector<GLfloat> steep;
    for (float x : {10.0f, 20.0f})
        addPolygon(steep, std::vector<SbVec3f>{
                              {x, 10, 0}, {x + 0.5f, 10, 1}, {x + 0.5f, 10.5f, 1}, {x, 10.5f, 0}});

    const struct {
        const char* what;
        std::vector<GLfloat> values;
        std::size_t contours;
        std::size_t vertices;
    } cases[] = {
        {"two squares", join({a, b}), 2, 8},
        {"other tokens before a square", join({others, a}), 1, 4},
        {"an unknown token between two squares", join({a, {12345}, b}), 1, 4},
        {"a polygon running past the end",
         join({a, {GLfloat(GL_POLYGON_TOKEN), 10, 1, 2, 0}}), 1, 4},
        {"a negative vertex count", join({a, {GLfloat(GL_POLYGON_TOKEN), -3}, b}), 1, 4},
        {"a polygon token without its count", join({a, {GLfloat(GL_POLYGON_TOKEN)}}), 1, 4},
        {"a line cut short", join({a, {GLfloat(GL_LINE_TOKEN), 1, 2}}), 1, 4},
        {"nothing", {}, 0, 0},
        // Overlapping, one clockwise: one contour around both, with the two crossings.
        {"a clockwise and a counter-clockwise square overlapping", join({clockwiseA, overlapping}),
         1, 8},
        {"a square over its own back face", join({a, clockwiseA}), 1, 4},
        // Their shared edges cancel; what is left runs round the outside, midpoints included.
        {"four squares sharing edges", grid, 1, 8},
        {"two thin squares with steep depth, apart", steep, 2, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        recorder.setFeedback(c.values);
        recorder.tessellate();
        ASSERT_EQ(recorder.contours.size(), c.contours);
        std::size_t vertices = 0;
        for (const auto& contour : recorder.contours)
            vertices += contour.size();
        EXPECT_EQ(vertices, c.vertices);
        EXPECT_TRUE(recorder.errors.empty());
        EXPECT_TRUE(recorder.overflowFreed());
    }
    surface.restore();
}

} // namespace
