// The stroke line shape drawn offscreen: outlines that cover exactly what the stroke's discs and
// their hulls cover (straight, turning, reversing and tapering strokes), lone discs and their
// corner counts, dots at the tone table's spacing, line strips with each opacity rule, drawn
// over everything, and the GL state left as it was found.  The drawing from vertex arrays is the
// immediate-mode one pixel for pixel in every mode, follows changes of the line set made in
// place, of the settings and of the view, and works in several GL contexts.
#include "ImmediateStrokeShape.h"
#include "StrokeScene.h"

#include "strokes/SoLineShapeVz.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

const float pi = 3.14159265358979f;

bool black(const RenderResult& r, int column, int row)
{
    if (column < 0 || row < 0 || column >= r.width || row >= r.height)
        return false;
    const SbColor c = r.color(column, row);
    return c[0] < 0.3f && c[1] < 0.3f && c[2] < 0.3f;
}

int inkCount(const RenderResult& r)
{
    int n = 0;
    for (int row = 0; row < r.height; ++row)
        for (int column = 0; column < r.width; ++column)
            n += black(r, column, row);
    return n;
}

std::string settings(float lineWidth, float maxWidth = 100.0f, const char* more = "")
{
    return "SoLineSettingsVz { lineWidth " + std::to_string(lineWidth) + " maxWidth " +
           std::to_string(maxWidth) + " " + more + " } ";
}

} // namespace

TEST(LineShapeVz, FieldsAndDefaults)
{
    SoLineShapeVz* shape = new SoLineShapeVz;
    shape->ref();
    const char* order[] = {"resolution", "glLines", "mode"};
    const SoFieldData* fields = static_cast<SoNode*>(shape)->getFieldData();
    ASSERT_EQ(fields->getNumFields(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(fields->getFieldName(i).getString(), order[i]);
    EXPECT_EQ(shape->resolution.getValue(), 2.0f);
    EXPECT_FALSE(shape->glLines.getValue());
    EXPECT_EQ(shape->mode.getValue(), SoLineShapeVz::M_THICK_DENS);
    EXPECT_FALSE(shape->lineSmoothing.getValue());
    EXPECT_EQ(shape->lineColor.getValue(), SbColor(0, 0, 0)); // not a field: files unchanged
    EXPECT_TRUE(SoLineShapeVz::getClassTypeId().getParent() == SoShape::getClassTypeId());
    shape->unref();

    // Mode names as a scene file writes them.
    StrokeScene scene("SoLineShapeVz { mode M_RESOLUTION resolution 3 glLines TRUE }");
    ASSERT_NE(scene.root, nullptr);
    auto* read = static_cast<SoLineShapeVz*>(scene.find("SoLineShapeVz"));
    EXPECT_EQ(read->mode.getValue(), SoLineShapeVz::M_RESOLUTION);
    for (const char* name : {"M_BLACK", "M_THICK", "M_DENS", "M_THICK_DENS"}) {
        SoSeparator* other = readScene(std::string("SoLineShapeVz { mode ") + name + " }");
        ASSERT_NE(other, nullptr) << name;
        other->unref();
    }
}

TEST(LineShapeVzRender, OutlinesCoverTheStroke)
{
    // Constant and changing widths; straight, turning both ways, acute, reversing.
    const struct {
        const char* name;
        std::vector<SbVec2f> points;
        std::vector<float> thickness; // empty: line width 12
    } cases[] = {
        {"horizontal", {SbVec2f(-40, 0), SbVec2f(40, 0)}, {}},
        {"diagonal", {SbVec2f(-40, -30), SbVec2f(0, 0), SbVec2f(40, 30)}, {}},
        {"right turn", {SbVec2f(-40, 30), SbVec2f(20, 30), SbVec2f(20, -40)}, {}},
        {"left turn", {SbVec2f(-40, -30), SbVec2f(20, -30), SbVec2f(30, 40)}, {}},
        {"acute zig-zag", {SbVec2f(-50, -30), SbVec2f(-10, 30), SbVec2f(0, -30), SbVec2f(40, 35)}, {}},
        {"reversal", {SbVec2f(-40, 0), SbVec2f(30, 0), SbVec2f(-20, 0)}, {}},
        {"swelling", {SbVec2f(-45, 0), SbVec2f(0, 10), SbVec2f(45, -5)}, {0.3f, 2.0f, 0.5f}},
        {"tapering turn", {SbVec2f(-40, -30), SbVec2f(10, -20), SbVec2f(30, 40)}, {2.0f, 1.2f, 0.2f}},
    };
    for (const auto& c : cases) {
        StrokeScene scene(settings(12.0f) + "SoLineShapeVz {}", 128, 112);
        scene.polyline(c.points);
        scene.source.thickness = c.thickness;
        const RenderResult r = scene.render(3);
        std::vector<float> radii;
        for (std::size_t i = 0; i < c.points.size(); ++i)
            radii.push_back(c.thickness.empty() ? 6.0f : 6.0f * c.thickness[i]);
        const CoverageErrors e = compareCoverage(
            r.width, r.height, c.points, radii, 1.0f,
            [&](int col, int row) { return black(r, col, row); },
            [&](int col, int row) { return scene.centreOf(col, row); });
        EXPECT_EQ(e.missing, 0) << c.name;
        EXPECT_EQ(e.extra, 0) << c.name;
    }
}

TEST(LineShapeVzRender, HorizontalStrokeRowsAndColumns)
{
    // Width 10 from x = -20 to 20: rows -5 .. 5 and columns -25 .. 25 (round caps), in black.
    StrokeScene scene(settings(10.0f) + "SoLineShapeVz {}");
    scene.polyline({SbVec2f(-20, 0.5f), SbVec2f(20, 0.5f)});
    const RenderResult r = scene.render();
    for (int row = 0; row < 64; ++row) {
        const bool inside = row >= 32 - 4 && row <= 32 + 4;
        const bool outside = row < 32 - 6 || row > 32 + 6;
        if (inside) {
            EXPECT_TRUE(black(r, 32, row)) << row;
        }
        if (outside) {
            EXPECT_FALSE(black(r, 32, row)) << row;
        }
    }
    for (int column = 0; column < 64; ++column) {
        if (column >= 32 - 24 && column <= 32 + 23) {
            EXPECT_TRUE(black(r, column, 32)) << column;
        }
        if (column < 32 - 26 || column > 32 + 25) {
            EXPECT_FALSE(black(r, column, 32)) << column;
        }
    }
    // Black and only black: no blending or lighting tints the outline.
    EXPECT_EQ(r.color(32, 32), SbColor(0, 0, 0));
}

TEST(LineShapeVzRender, LoneVertexIsADiscOfHalfTheLineWidth)
{
    StrokeScene scene(settings(30.0f) + "SoLineShapeVz {}");
    scene.polyline({SbVec2f(0, 0)});
    const RenderResult r = scene.render();
    const CoverageErrors e = compareCoverage(
        64, 64, {SbVec2f(0, 0)}, {15.0f}, 1.0f, [&](int c, int row) { return black(r, c, row); },
        [&](int c, int row) { return scene.centreOf(c, row); });
    EXPECT_EQ(e.missing, 0);
    EXPECT_EQ(e.extra, 0);
}

TEST(LineShapeVzRender, DiscCornersFollowTheResolution)
{
    // A coarse resolution leaves the least polygon, a pentagon with a corner on the x axis: a
    // point just inside the circle between two corners stays white.  A fine one is round.
    const struct {
        const char* resolution;
        bool round;
    } cases[] = {{"1000", false}, {"2", true}, {"0", true}, {"-1", true}};
    for (const auto& c : cases) {
        StrokeScene scene(settings(48.0f) + "SoLineShapeVz { resolution " + c.resolution + " }");
        scene.polyline({SbVec2f(0, 0)});
        const RenderResult r = scene.render();
        int column, row;
        scene.pixelOf(SbVec2f(22.5f * std::cos(pi / 5), 22.5f * std::sin(pi / 5)), column, row);
        EXPECT_EQ(black(r, column, row), c.round) << c.resolution;
        scene.pixelOf(SbVec2f(22.5f, 0), column, row);
        EXPECT_TRUE(black(r, column, row)) << c.resolution;
    }
}

TEST(LineShapeVzRender, DotsAtTheToneTableSpacing)
{
    // Density 0.25 and radius 4: dots 2 pi x 4 apart from the start of the line.
    StrokeScene scene(settings(8.0f) + "SoLineShapeVz {}", 160, 32);
    scene.polyline({SbVec2f(-70, 0.5f), SbVec2f(70, 0.5f)});
    scene.source.density = {0.25f, 0.25f};
    const RenderResult r = scene.render(2);
    const float spacing = 2.0f * pi * 4.0f;
    int dots = 0;
    for (float x = -70.0f; x <= 70.0f; x += spacing, ++dots) {
        int column, row;
        scene.pixelOf(SbVec2f(x, 0.5f), column, row);
        EXPECT_TRUE(black(r, column, row)) << x;
        // Midway between dots the line is white.
        scene.pixelOf(SbVec2f(x + 0.5f * spacing, 0.5f), column, row);
        if (x + spacing <= 70.0f) {
            EXPECT_FALSE(black(r, column, row)) << x;
        }
    }
    EXPECT_EQ(dots, 6);
    // Nothing but the six discs is inked.
    EXPECT_NEAR(inkCount(r), 6 * pi * 16.0f, 6 * 10.0f);
}

TEST(LineShapeVzRender, ModeMattersOnlyForLineStrips)
{
    RenderResult first;
    for (const char* mode : {"M_BLACK", "M_DENS", "M_RESOLUTION"}) {
        StrokeScene scene(settings(6.0f) + "SoLineShapeVz { mode " + mode + " }");
        scene.polyline({SbVec2f(-20, -10), SbVec2f(0, 10), SbVec2f(20, -10)});
        scene.source.density = {0.3f, 0.9f, 0.3f};
        const RenderResult r = scene.render();
        if (first.width == 0)
            first = r;
        else
            EXPECT_EQ(r.rgb, first.rgb) << mode;
    }
    EXPECT_GT(inkCount(first), 50);
}

TEST(LineShapeVzRender, LineStripsOpacityRules)
{
    // A horizontal line on white; the grey shows the alpha each rule gives.
    const struct {
        const char* mode;
        std::vector<float> thickness, density;
        float grey;
    } cases[] = {
        {"M_THICK", {}, {}, 0.0f}, // no thickness: opaque black
        {"M_THICK", {0.5f, 0.5f}, {}, 128 / 255.0f},
        {"M_THICK", {2.0f, 2.0f}, {}, 0.0f}, // clamped
        {"M_DENS", {}, {0.25f, 0.25f}, 192 / 255.0f},
        {"M_DENS", {0.5f, 0.5f}, {}, 0.0f},
        {"M_THICK_DENS", {0.5f, 0.5f}, {0.5f, 0.5f}, 192 / 255.0f},
        {"M_THICK_DENS", {}, {0.5f, 0.5f}, 128 / 255.0f},
        {"M_THICK_DENS", {0.25f, 0.25f}, {}, 192 / 255.0f},
        {"M_BLACK", {0.5f, 0.5f}, {0.5f, 0.5f}, 0.0f},
    };
    for (const auto& c : cases) {
        StrokeScene scene(settings(4.0f) + "SoLineShapeVz { glLines TRUE mode " + c.mode + " }");
        scene.polyline({SbVec2f(-20, 0.5f), SbVec2f(20, 0.5f)});
        scene.source.thickness = c.thickness;
        scene.source.density = c.density;
        const RenderResult r = scene.render();
        const SbColor colour = r.color(32, 32);
        EXPECT_NEAR(colour[0], c.grey, 2.5f / 255) << c.mode;
        EXPECT_EQ(colour[0], colour[2]) << c.mode;
        // A one-pixel line: the rows beside it are white.
        EXPECT_EQ(r.color(32, 34), SbColor(1, 1, 1)) << c.mode;
    }
}

TEST(LineShapeVzRender, LineStripsAreDrawnOverEverything)
{
    // A red square nearer to the camera than the line: the line still shows, opaque black.
    StrokeScene scene("Separator { Material { diffuseColor 1 0 0 emissiveColor 1 0 0 } "
                      "LightModel { model BASE_COLOR } Translation { translation 0 0 5 } "
                      "Cube { width 40 height 40 depth 1 } } " +
                      settings(4.0f) + "SoLineShapeVz { glLines TRUE mode M_THICK }");
    scene.polyline({SbVec2f(-30, 0.5f), SbVec2f(30, 0.5f)});
    const RenderResult r = scene.render(2);
    EXPECT_EQ(r.color(32, 32), SbColor(0, 0, 0));
    EXPECT_EQ(r.color(32, 40), SbColor(1, 0, 0));
    EXPECT_EQ(r.color(5, 32), SbColor(0, 0, 0));
}

TEST(LineShapeVzRender, LineColourPaintsOutlinesAndLineStrips)
{
    // A red line colour on white: outlines and opaque strips red, blended strips pink; the
    // resolution mode keeps its own colours.
    const struct {
        const char* fields;
        std::vector<float> thickness;
        SbColor centre; // the pixel on the line
    } cases[] = {
        {"", {}, SbColor(1, 0, 0)},
        {"glLines TRUE mode M_BLACK", {}, SbColor(1, 0, 0)},
        {"glLines TRUE mode M_THICK", {0.5f, 0.5f}, SbColor(1, 128 / 255.0f, 128 / 255.0f)},
        {"glLines TRUE mode M_RESOLUTION", {}, SbColor(1, 0, 0)},
    };
    for (const auto& c : cases) {
        StrokeScene scene(settings(4.0f) + "SoLineShapeVz { " + c.fields + " }");
        auto* shape = static_cast<SoLineShapeVz*>(scene.find("SoLineShapeVz"));
        shape->lineColor = SbColor(1, 0, 0);
        scene.polyline({SbVec2f(-20, 0.5f), SbVec2f(0, 0.5f), SbVec2f(20, 0.5f)});
        scene.source.thickness = c.thickness.empty() ? c.thickness
                                                     : std::vector<float>{0.5f, 0.5f, 0.5f};
        const RenderResult r = scene.render();
        const SbColor colour = r.color(22, 32);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(colour[k], c.centre[k], 2.5f / 255) << c.fields << " channel " << k;
    }
    // In the resolution mode the second segment stays blue.
    StrokeScene scene(settings(4.0f) + "SoLineShapeVz { glLines TRUE mode M_RESOLUTION }");
    static_cast<SoLineShapeVz*>(scene.find("SoLineShapeVz"))->lineColor = SbColor(0, 1, 0);
    scene.polyline({SbVec2f(-30, 0.5f), SbVec2f(0, 0.5f), SbVec2f(30, 0.5f)});
    EXPECT_EQ(scene.render().color(52, 32), SbColor(0, 0, 1));
}

TEST(LineShapeVzRender, ResolutionModeAlternatesColours)
{
    // Flat shading colours each segment by its second vertex: red, then blue.
    StrokeScene scene(settings(4.0f) + "SoLineShapeVz { glLines TRUE mode M_RESOLUTION }");
    scene.polyline({SbVec2f(-30, 0.5f), SbVec2f(0, 0.5f), SbVec2f(30, 0.5f)});
    const RenderResult r = scene.render();
    EXPECT_EQ(r.color(12, 32), SbColor(1, 0, 0));
    EXPECT_EQ(r.color(52, 32), SbColor(0, 0, 1));
}

TEST(LineShapeVzRender, NothingWithoutSettingsOrLines)
{
    {
        StrokeScene scene("SoLineShapeVz {}");
        scene.polyline({SbVec2f(-20, 0), SbVec2f(20, 0)});
        EXPECT_EQ(inkCount(scene.render()), 0);
    }
    {
        StrokeScene scene(settings(10.0f) + "SoLineShapeVz {}");
        scene.source.indices = {-1};
        EXPECT_EQ(inkCount(scene.render()), 0);
    }
}

namespace {

struct GLSnapshot {
    GLboolean vertexArray = 0, normalArray = 0, colorArray = 0, blend = 0, depthTest = 0,
              lighting = 0, texture = 0;
    GLint arrayBuffer = -1;
    GLfloat colour[4] = {};
    bool operator==(const GLSnapshot& o) const
    {
        return vertexArray == o.vertexArray && normalArray == o.normalArray &&
               colorArray == o.colorArray && blend == o.blend && depthTest == o.depthTest &&
               lighting == o.lighting && texture == o.texture && arrayBuffer == o.arrayBuffer &&
               std::equal(colour, colour + 4, o.colour);
    }
};

void takeSnapshot(void* data, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    auto* s = static_cast<std::vector<GLSnapshot>*>(data);
    GLSnapshot g;
    g.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    g.normalArray = glIsEnabled(GL_NORMAL_ARRAY);
    g.colorArray = glIsEnabled(GL_COLOR_ARRAY);
    g.blend = glIsEnabled(GL_BLEND);
    g.depthTest = glIsEnabled(GL_DEPTH_TEST);
    g.lighting = glIsEnabled(GL_LIGHTING);
    g.texture = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &g.arrayBuffer);
    glGetFloatv(GL_CURRENT_COLOR, g.colour);
    s->push_back(g);
}

} // namespace

TEST(LineShapeVzRender, LeavesTheGLStateAsItFoundIt)
{
    for (const char* fields : {"", "glLines TRUE lineSmoothing TRUE"}) {
        StrokeScene scene("BaseColor { rgb 0.2 0.6 0.4 } " + settings(10.0f) +
                          "SoLineShapeVz { " + (fields[0] ? "glLines TRUE" : "") + " }");
        ASSERT_NE(scene.root, nullptr);
        auto* shape = static_cast<SoLineShapeVz*>(scene.find("SoLineShapeVz"));
        shape->lineSmoothing = fields[0] != 0;
        std::vector<GLSnapshot> snapshots;
        auto* before = new SoCallback;
        before->setCallback(takeSnapshot, &snapshots);
        auto* after = new SoCallback;
        after->setCallback(takeSnapshot, &snapshots);
        scene.root->insertChild(before, scene.root->findChild(shape));
        scene.root->insertChild(after, scene.root->findChild(shape) + 1);
        // A Coin shape after the strokes is still drawn as usual.
        SoSeparator* cube = readScene("Separator { LightModel { model BASE_COLOR } "
                                      "Translation { translation 20 20 0 } "
                                      "Cube { width 8 height 8 depth 1 } }");
        scene.root->addChild(cube);
        cube->unref();
        scene.polyline({SbVec2f(-20, -10), SbVec2f(0, 10), SbVec2f(20, -10)});
        scene.polyline({SbVec2f(-25, 20)});
        const RenderResult r = scene.render(2);
        ASSERT_EQ(snapshots.size(), 4u);
        EXPECT_TRUE(snapshots[0] == snapshots[1]) << fields;
        EXPECT_TRUE(snapshots[2] == snapshots[3]) << fields;
        const SbColor cubeColour = r.color(32 + 20, 32 + 20);
        EXPECT_NEAR(cubeColour[0], 0.2f, 0.02f) << fields;
        EXPECT_NEAR(cubeColour[1], 0.6f, 0.02f) << fields;
        EXPECT_NEAR(cubeColour[2], 0.4f, 0.02f) << fields;
        EXPECT_GT(inkCount(r), 20) << fields;
    }
}

TEST(LineShapeVzRender, BadValuesDrawWithoutFaults)
{
    // Non-finite coordinates, thickness and density, short arrays, indices beyond the
    // coordinates and a vertex on the eye plane: drawn (or skipped) without a floating-point
    // fault in every mode; the good stroke still shows.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const char* fields : {"", "glLines TRUE mode M_THICK_DENS", "glLines TRUE mode M_THICK",
                               "glLines TRUE mode M_DENS", "resolution 0"}) {
        StrokeScene scene(settings(6.0f) + "SoLineShapeVz { " + fields + " }");
        scene.polyline({SbVec2f(-20, 10.5f), SbVec2f(20, 10.5f)});
        scene.polyline({SbVec2f(-20, 0), SbVec2f(0, 0), SbVec2f(20, 0), SbVec2f(25, 5)});
        scene.source.coords.emplace_back(nan, 0.0f, 0.0f);
        scene.source.coords.emplace_back(inf, 1.0f, 0.0f);
        scene.source.indices.insert(scene.source.indices.end(), {6, 7, 99, 0, -1});
        scene.source.thickness = {1, 1, nan, inf, -inf, 1e30f, 1, 1, 1, 1};
        scene.source.density = {1, 1, 0.5f, nan, inf, -inf, 1, 1, 1, 1};
        const RenderResult r = scene.render();
        int column, row;
        scene.pixelOf(SbVec2f(0, 10.5f), column, row);
        EXPECT_TRUE(black(r, column, row)) << fields;
        scene.source.thickness.resize(3); // too short: absent
        scene.source.density.resize(2);
        scene.render();
    }
}

// ---------------------------------------------------------------------------------------------
// The vertex arrays against the immediate-mode drawing.

namespace {

// Pixels whose colour differs at all.
int differingPixels(const RenderResult& a, const RenderResult& b)
{
    if (a.rgb.size() != b.rgb.size())
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return n;
}

// A blue square under the strokes, so blending shows over colour as well as over white.
const char* underlay = "Separator { LightModel { model BASE_COLOR } BaseColor { rgb 0.2 0.5 0.9 } "
                       "Translation { translation 18 -18 -2 } Cube { width 40 height 40 depth 1 } } ";

// Strokes for every path of the drawing: crossing strokes of changing width and density (solid
// pieces, dots, zero widths), a lone vertex, an index outside the coordinates, a polyline of one
// drawn vertex and a NaN thickness.
void fillStrokes(LineSetSnapshot& s)
{
    const std::vector<std::vector<SbVec2f>> polylines = {
        {SbVec2f(-40, -30), SbVec2f(-10, 20), SbVec2f(15, -5), SbVec2f(42, 35)},
        {SbVec2f(-42, 10), SbVec2f(0, 12), SbVec2f(40, 8)},
        {SbVec2f(-30, -40), SbVec2f(-28, 40)},
        {SbVec2f(25, -35)},
        {SbVec2f(-20, 30), SbVec2f(20, 32), SbVec2f(30, -30), SbVec2f(-35, -20)},
    };
    for (const auto& line : polylines) {
        for (const SbVec2f& p : line) {
            s.indices.push_back(int32_t(s.coords.size()));
            s.coords.emplace_back(p[0], p[1], 0.0f);
        }
        s.indices.push_back(-1);
    }
    s.indices.insert(s.indices.end(), {99, 2, -1}); // one drawn vertex after a bad index
    const float nan = std::numeric_limits<float>::quiet_NaN();
    s.thickness = {0.3f, 1.5f, 0.0f, 1.0f, 1.0f, 0.5f, 2.0f, 1.0f, 0.2f,
                   1.0f, 0.7f, 1.2f, nan,  0.4f, 1.0f, 1.0f};
    s.density = {1.0f, 0.9f, 0.2f, 0.25f, 1.0f, 0.4f, 1.0f, 0.6f, 0.6f,
                 1.0f, 0.3f, 1.0f, 0.8f, 0.1f, 1.0f, 1.0f};
}

// The stroke scene with the shape inside a switch: child 0 the shape, child 1 the immediate
// drawing with the shape's settings.
struct ComparedScene {
    explicit ComparedScene(const std::string& shapeFields, int size = 96)
        : scene(std::string(underlay) + settings(8.0f, 30.0f) +
                    "Switch { whichChild 0 SoLineShapeVz { " + shapeFields + " } }",
                size, size)
    {
        shape = static_cast<SoLineShapeVz*>(scene.find("SoLineShapeVz"));
        choice = static_cast<SoSwitch*>(scene.find("Switch"));
        choice->addChild(newImmediateStrokeShape(shape));
        fillStrokes(scene.source);
    }
    RenderResult render(int frames, int child)
    {
        choice->whichChild = child;
        const RenderResult r = scene.render(frames);
        choice->whichChild = 0;
        return r;
    }
    StrokeScene scene;
    SoLineShapeVz* shape = nullptr;
    SoSwitch* choice = nullptr;
};

} // namespace

TEST(LineShapeVzRender, ArraysDrawWhatImmediateModeDrew)
{
    // Every mode of the shape; the arrays are built in the first frame and reused in the others.
    const struct {
        const char* fields;
        bool smoothing;
        SbColor colour;
    } cases[] = {
        {"", false, SbColor(0, 0, 0)},
        {"resolution 0.5", false, SbColor(0, 0, 0)},
        {"resolution 40", false, SbColor(0.8f, 0.1f, 0.1f)},
        {"glLines TRUE mode M_BLACK", false, SbColor(0, 0, 0)},
        {"glLines TRUE mode M_THICK", false, SbColor(0, 0, 0)},
        {"glLines TRUE mode M_DENS", false, SbColor(0.1f, 0.6f, 0.2f)},
        {"glLines TRUE mode M_THICK_DENS", false, SbColor(0, 0, 0)},
        {"glLines TRUE mode M_THICK_DENS", true, SbColor(0.5f, 0.2f, 0.7f)},
        {"glLines TRUE mode M_RESOLUTION", false, SbColor(0, 0, 0)},
        {"glLines TRUE mode M_RESOLUTION", true, SbColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + (c.smoothing ? " smoothed" : ""));
        ComparedScene compared(c.fields);
        ASSERT_NE(compared.scene.root, nullptr);
        compared.shape->lineSmoothing = c.smoothing;
        compared.shape->lineColor = c.colour;
        const RenderResult arrays = compared.render(3, 0);
        const RenderResult immediate = compared.render(1, 1);
        EXPECT_EQ(differingPixels(arrays, immediate), 0);
        EXPECT_GT(arrays.countDiffering(SbColor(1, 1, 1)), 1800); // strokes and square drawn
        EXPECT_EQ(compared.shape->getArrayBuildCount(), 1);
    }
    // Strokes made of dots only (a density that leaves no solid piece): discs alone, coarse and
    // fine.  They ink more than the square under them and less than the solid strokes.
    for (const char* fields : {"", "resolution 40"}) {
        SCOPED_TRACE(std::string("dots ") + fields);
        ComparedScene solid(fields);
        const int solidInk = solid.render(1, 0).countDiffering(SbColor(1, 1, 1));
        ComparedScene compared(fields);
        std::fill(compared.scene.source.thickness.begin(), compared.scene.source.thickness.end(),
                  1.0f);
        std::fill(compared.scene.source.density.begin(), compared.scene.source.density.end(),
                  0.25f);
        const RenderResult arrays = compared.render(2, 0);
        EXPECT_EQ(differingPixels(arrays, compared.render(1, 1)), 0);
        const int inked = arrays.countDiffering(SbColor(1, 1, 1));
        EXPECT_GT(inked, 1700);
        EXPECT_LT(inked, solidInk - 200);
    }
    // Without values for every vertex the rules fall back: the same in both drawings.
    for (const char* fields : {"", "glLines TRUE mode M_THICK_DENS"}) {
        SCOPED_TRACE(fields);
        ComparedScene compared(fields);
        compared.scene.source.thickness.resize(4);
        compared.scene.source.density.clear();
        EXPECT_EQ(differingPixels(compared.render(2, 0), compared.render(1, 1)), 0);
    }
}

TEST(LineShapeVzRender, ArraysFollowTheLineSetSettingsAndView)
{
    // One context over all frames, so the arrays and the buffer live on; after each change the
    // picture is the immediate drawing's (in a context of its own), and the arrays are built
    // again exactly when what they hold changed.
    for (const char* fields : {"", "glLines TRUE mode M_THICK_DENS"}) {
        SCOPED_TRACE(fields);
        const bool strips = fields[0] != 0;
        ComparedScene compared(fields);
        RenderView view(96, 96, SbColor(1, 1, 1));
        ASSERT_TRUE(view.valid());
        SoSeparator* viewed = new SoSeparator;
        viewed->ref();
        viewed->addChild(compared.scene.camera);
        viewed->addChild(compared.scene.root);
        LineSetSnapshot& s = compared.scene.source;
        auto* lineSettings = static_cast<SoNode*>(compared.scene.find("SoLineSettingsVz"));
        const struct {
            const char* change;
            std::function<void()> apply;
            bool rebuilds; // for the outlines; the line strips follow the view without rebuilding
            bool stripsRebuild;
        } steps[] = {
            {"nothing", [] {}, false, false},
            {"a coordinate moved in place", [&] { s.coords[1] = SbVec3f(-5, 25, 0); }, true, true},
            {"a thickness changed in place", [&] { s.thickness[5] = 1.8f; }, true, true},
            {"a density changed in place", [&] { s.density[6] = 0.3f; }, true, true},
            {"the line colour", [&] { compared.shape->lineColor = SbColor(0.9f, 0.3f, 0); },
             false, true},
            {"the camera", [&] { compared.scene.camera->position = SbVec3f(6, -4, 10); }, true,
             false},
            {"the resolution", [&] { compared.shape->resolution = 6.0f; }, true, false},
            {"the line width", [&] { lineSettings->set("lineWidth 5"); }, true, false},
            {"the mode", [&] { compared.shape->mode = SoLineShapeVz::M_RESOLUTION; }, false, true},
            {"lines appended", [&] { s.indices.insert(s.indices.end(), {0, 5, 9, -1});
                                     s.thickness.resize(19, 1.0f);
                                     s.density.resize(19, 1.0f); }, true, true},
            {"nothing again", [] {}, false, false},
        };
        int builds = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.change);
            step.apply();
            const RenderResult arrays = view.render(viewed);
            builds += (strips ? step.stripsRebuild : step.rebuilds) || builds == 0;
            EXPECT_EQ(compared.shape->getArrayBuildCount(), builds);
            EXPECT_EQ(differingPixels(arrays, compared.render(1, 1)), 0);
        }
        viewed->unref();
    }
}

TEST(LineShapeVzRender, EachContextDrawsFromItsOwnBuffer)
{
    // Two contexts take turns with one shape, a third comes after the first is gone: each shows
    // the current strokes, and a change reaches all of them.
    ComparedScene compared("glLines TRUE mode M_THICK");
    SoSeparator* viewed = new SoSeparator;
    viewed->ref();
    viewed->addChild(compared.scene.camera);
    viewed->addChild(compared.scene.root);
    auto first = std::make_unique<RenderView>(96, 96, SbColor(1, 1, 1));
    RenderView second(96, 96, SbColor(1, 1, 1));
    ASSERT_TRUE(first->valid() && second.valid());
    RenderResult expected = compared.render(1, 1);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(differingPixels(first->render(viewed), expected), 0) << round;
        EXPECT_EQ(differingPixels(second.render(viewed), expected), 0) << round;
    }
    compared.scene.source.coords[0] = SbVec3f(-44, 44, 0);
    expected = compared.render(1, 1);
    EXPECT_EQ(differingPixels(second.render(viewed), expected), 0);
    EXPECT_EQ(differingPixels(first->render(viewed), expected), 0);
    first.reset();
    RenderView third(96, 96, SbColor(1, 1, 1));
    EXPECT_EQ(differingPixels(third.render(viewed), expected), 0);
    EXPECT_EQ(differingPixels(second.render(viewed), expected), 0);
    EXPECT_EQ(compared.shape->getArrayBuildCount(), 2);
    viewed->unref();
}
