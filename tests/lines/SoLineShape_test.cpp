// The plain line shape drawn offscreen: line strips, vertical and oriented ribbons of the right
// pixel width, zig-zags under lineStripMode, textures from either source with their console
// lines, per-vertex materials, lighting only with normals, and nothing drawn when there is too
// little or the shape base refuses.  The drawing from vertex arrays is the immediate-mode one
// pixel for pixel (and line for line on the console) in every path, and follows changes of the
// line set made in place, of the materials and of the view.
#include "CaptureStdout.h"
#include "ImmediateLineShape.h"
#include "LineSetSource.h"
#include "RenderHarness.h"

#include "lines/LineModes.h"
#include "lines/SoLineShape.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace {

const int size = 64;

// "Separator { <style> SoLineShape { <fields> } }" after the line set, in front of an
// orthographic camera that maps one unit to one pixel: pixel column c covers x from c - 32 to
// c - 31, row r (from the bottom) y from r - 32 to r - 31.
struct ShapeScene {
    ShapeScene(const std::string& style = "", const std::string& fields = "")
    {
        camera = new SoOrthographicCamera;
        camera->ref();
        camera->position.setValue(0, 0, 10);
        camera->height = float(size);
        camera->nearDistance = 1;
        camera->farDistance = 20;
        root = readScene("Separator { " + style + " SoLineShape { " + fields + " } }");
        if (root)
            root->insertChild(newLineSetSource(&source), 0);
    }
    ~ShapeScene()
    {
        if (root)
            root->unref();
        camera->unref();
    }
    RenderResult render(int frames = 1, const SbColor& background = SbColor(0, 0, 0))
    {
        return renderScene(root, size, size, camera, background, frames);
    }
    // One polyline through the points.
    void polyline(std::initializer_list<SbVec3f> points)
    {
        for (const SbVec3f& p : points) {
            source.indices.push_back(int32_t(source.coords.size()));
            source.coords.push_back(p);
        }
        source.indices.push_back(-1);
    }

    LineSetSnapshot source;
    SoOrthographicCamera* camera;
    SoSeparator* root = nullptr;
};

bool inked(const RenderResult& r, int x, int y)
{
    const SbColor c = r.color(x, y);
    return c[0] > 0.3f || c[1] > 0.3f || c[2] > 0.3f;
}

int inkInColumn(const RenderResult& r, int x)
{
    int n = 0;
    for (int y = 0; y < r.height; ++y)
        n += inked(r, x, y);
    return n;
}

int inkInRow(const RenderResult& r, int y)
{
    int n = 0;
    for (int x = 0; x < r.width; ++x)
        n += inked(r, x, y);
    return n;
}

// Switches lineStripMode while it lives.
struct LineStripMode {
    explicit LineStripMode(int mode) : previous(lineStripMode) { lineStripMode = mode; }
    ~LineStripMode() { lineStripMode = previous; }
    int previous;
};

} // namespace

TEST(LineShape, FieldAndRegistration)
{
    SoLineShape* shape = new SoLineShape;
    shape->ref();
    EXPECT_FALSE(shape->useSoLineParameterization.getValue());
    EXPECT_EQ(SoLineShape::getClassTypeId().getParent(), SoShape::getClassTypeId());
    // No bounding box, and nothing happens in callback traversals.
    SoGetBoundingBoxAction box{SbViewportRegion(size, size)};
    box.apply(shape);
    EXPECT_TRUE(box.getBoundingBox().isEmpty());
    SoCallbackAction callback{SbViewportRegion(size, size)};
    callback.apply(shape);
    shape->unref();
}

// Pixel widths across the line: one-pixel strips, ribbons of thickness pixels (2 thickness
// screen units), vertical without orientation and across the orientation with it.
TEST(LineShapeRender, StripsAndRibbonsHaveTheirPixelWidths)
{
    struct Case {
        const char* name;
        bool vertical;                    // the line runs along y (else along x)
        std::vector<float> thickness;     // per vertex; empty: none
        std::vector<SbVec2f> orientation; // empty: the default
        int width;                        // ink pixels across the line's middle
    };
    const Case cases[] = {
        {"line strip", false, {}, {}, 1},
        {"orientation (1, 0), thickness 2", false, {2, 2, 2}, {{1, 0}, {1, 0}, {1, 0}}, 2},
        {"orientation (1, 0), thickness 4", false, {4, 4, 4}, {{1, 0}, {1, 0}, {1, 0}}, 4},
        {"upright line, orientation (0, 1)", true, {2, 2, 2}, {{0, 1}, {0, 1}, {0, 1}}, 2},
        {"no orientation: vertical ribbon", false, {4, 4, 4}, {}, 4},
        // Two directions for three vertices describe another line set: the ribbon is vertical.
        {"orientation too short", false, {4, 4, 4}, {{0, 1}, {0, 1}}, 4},
        {"no orientation on an upright line: no width", true, {4, 4, 4}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeScene scene;
        // Thin lines lie on pixel centres, ribbons on pixel edges, so both cover whole pixels.
        const float at = c.thickness.empty() ? 0.5f : 0.0f;
        if (c.vertical)
            scene.polyline({SbVec3f(at, -20, 0), SbVec3f(at, 0, 0), SbVec3f(at, 20, 0)});
        else
            scene.polyline({SbVec3f(-20, at, 0), SbVec3f(0, at, 0), SbVec3f(20, at, 0)});
        scene.source.thickness = c.thickness;
        scene.source.orientation = c.orientation;
        const RenderResult r = scene.render();
        for (int along : {22, 42}) {
            EXPECT_EQ(c.vertical ? inkInRow(r, along) : inkInColumn(r, along), c.width) << along;
        }
        if (c.width > 0) {
            EXPECT_TRUE(c.vertical ? inked(r, 32, 20) : inked(r, 20, 32));
            EXPECT_FALSE(c.vertical ? inked(r, 32, 60) : inked(r, 60, 32)); // beyond the end
        }
    }
}

// With lineStripMode set the oriented ribbon becomes a line through its two rows of points, one
// vertex after the other: a zig-zag, thin between the vertices and full height at them.
TEST(LineShapeRender, LineStripModeDrawsTheRibbonAsAZigZag)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        LineStripMode strip(mode);
        ShapeScene scene;
        scene.polyline({SbVec3f(-20, 0, 0), SbVec3f(0, 0, 0), SbVec3f(20, 0, 0)});
        scene.source.thickness = {8, 8, 8};
        scene.source.orientation = {{1, 0}, {1, 0}, {1, 0}};
        const RenderResult r = scene.render();
        if (mode == 0) {
            EXPECT_EQ(inkInColumn(r, 22), 8);
            EXPECT_EQ(inkInColumn(r, 42), 8);
        } else {
            EXPECT_LE(inkInColumn(r, 22), 2);
            EXPECT_GE(inkInColumn(r, 22), 1);
            // The stroke from the upper to the lower point at x = 0, a column edge.
            EXPECT_GE(std::max(inkInColumn(r, 31), inkInColumn(r, 32)), 7);
            EXPECT_FALSE(inked(r, 27, 30));   // the ribbon's inside stays empty
        }
    }
}

TEST(LineShapeRender, DrawsNothingWithTooLittleOrWhenTheShapeBaseRefuses)
{
    struct Case {
        const char* name;
        std::vector<SbVec3f> coords;
        std::vector<int32_t> indices;
        const char* style;
    };
    const Case cases[] = {
        {"two index entries", {SbVec3f(-20, 0.5f, 0), SbVec3f(20, 0.5f, 0)}, {0, 1}, ""},
        {"one coordinate", {SbVec3f(-20, 0.5f, 0)}, {0, 0, -1}, ""},
        {"no index list", {SbVec3f(-20, 0.5f, 0), SbVec3f(20, 0.5f, 0)}, {}, ""},
        {"invisible draw style",
         {SbVec3f(-20, 0.5f, 0), SbVec3f(20, 0.5f, 0)},
         {0, 1, -1},
         "DrawStyle { style INVISIBLE }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeScene scene(c.style);
        scene.source.coords = c.coords;
        scene.source.indices = c.indices;
        EXPECT_EQ(scene.render().countDiffering(SbColor(0, 0, 0)), 0);
    }
    // An index beyond the coordinates is skipped, the rest is drawn.
    ShapeScene scene;
    scene.source.coords = {SbVec3f(-20, 0.5f, 0), SbVec3f(20, 0.5f, 0)};
    scene.source.indices = {0, 1, 7, -1};
    EXPECT_EQ(inkInColumn(scene.render(), 32), 1);
}

// 1-D texturing along the line from the texture coordinates or the parameterization, with the
// console lines per vertex; blending for the modulating texture model.
TEST(LineShapeRender, TexturesAlongTheLine)
{
    const std::string redGreen =
        "BaseColor { rgb 1 1 1 } "
        "Texture2 { image 2 1 4 0xff0000ff 0x00ff00ff model REPLACE wrapS CLAMP wrapT CLAMP } ";
    {
        // A vertical ribbon textured left red, right green.
        ShapeScene scene(redGreen);
        scene.polyline({SbVec3f(-20, 0, 0), SbVec3f(20, 0, 0)});
        scene.source.thickness = {4, 4};
        scene.source.textureCoords = {0, 1};
        CaptureStdout capture;
        const RenderResult r = scene.render();
        EXPECT_EQ(capture.stop(), "glTexCoord2f(0)(0.000) glTexCoord2f(1)(1.000) ");
        const SbColor left = r.color(20, 32), right = r.color(44, 32);
        EXPECT_GT(left[0], 0.8f);
        EXPECT_LT(left[1], 0.2f);
        EXPECT_GT(right[1], 0.8f);
        EXPECT_LT(right[0], 0.2f);
    }
    {
        // The parameterization of polylines of 3 and 2 vertices gives 5 values.
        ShapeScene scene(redGreen, "useSoLineParameterization TRUE");
        scene.polyline({SbVec3f(-20, 10, 0), SbVec3f(0, 10, 0), SbVec3f(20, 10, 0)});
        scene.polyline({SbVec3f(-20, -10, 0), SbVec3f(20, -10, 0)});
        scene.source.thickness = {4, 4, 4, 4, 4};
        scene.source.parameterization = {0, 0.5f, 1, -1, 0, 1, -1};
        scene.source.textureCoords = {1, 1, 1, 1, 1}; // not used
        CaptureStdout capture;
        const RenderResult r = scene.render();
        EXPECT_EQ(capture.stop(), "glTexCoord2f(0)(0.000) glTexCoord2f(1)(0.500) "
                                  "glTexCoord2f(2)(1.000) glTexCoord2f(3)(0.000) "
                                  "glTexCoord2f(4)(1.000) ");
        EXPECT_GT(r.color(20, 42)[0], 0.8f);
        EXPECT_GT(r.color(44, 42)[1], 0.8f);
        EXPECT_GT(r.color(20, 22)[0], 0.8f);
        EXPECT_GT(r.color(44, 22)[1], 0.8f);
    }
    {
        // A modulating texture blends: its transparent half lets the background through.
        ShapeScene scene("BaseColor { rgb 1 1 1 } Texture2 { image 2 1 4 0xff0000ff 0x00ff0000 "
                         "model MODULATE wrapS CLAMP wrapT CLAMP } ");
        scene.polyline({SbVec3f(-20, 0, 0), SbVec3f(20, 0, 0)});
        scene.source.thickness = {4, 4};
        scene.source.orientation = {{1, 0}, {1, 0}};
        scene.source.textureCoords = {0, 1};
        CaptureStdout capture;
        const RenderResult r = scene.render();
        EXPECT_EQ(capture.stop(), ""); // oriented ribbons print only wrong values
        EXPECT_GT(r.color(20, 32)[0], 0.8f);
        EXPECT_FALSE(inked(r, 44, 32));
    }
    {
        // Values outside 0..1 on an oriented ribbon: one "wrong" line per vertex and frame.
        ShapeScene scene(redGreen);
        scene.polyline({SbVec3f(-20, 0, 0), SbVec3f(0, 0, 0), SbVec3f(20, 0, 0)});
        scene.source.thickness = {4, 4, 4};
        scene.source.orientation = {{1, 0}, {1, 0}, {1, 0}};
        scene.source.textureCoords = {-0.5f, 0.5f, 1.5f};
        CaptureStdout capture;
        scene.render(2);
        EXPECT_EQ(capture.stop(), "wrong glTexCoord2f(0)(-0.500) wrong glTexCoord2f(2)(1.500) "
                                  "wrong glTexCoord2f(0)(-0.500) wrong glTexCoord2f(2)(1.500) ");
    }
}

// Per-vertex materials only for PER_VERTEX binding; lighting only when normals are present.
TEST(LineShapeRender, PerVertexMaterialsAndLightingWithNormals)
{
    struct Case {
        const char* name;
        const char* style;
        bool blueEnd;
    };
    const Case bindings[] = {
        {"per vertex", "MaterialBinding { value PER_VERTEX } ", true},
        {"per vertex indexed", "MaterialBinding { value PER_VERTEX_INDEXED } ", false},
        {"overall", "", false},
    };
    for (const Case& c : bindings) {
        SCOPED_TRACE(c.name);
        ShapeScene scene(std::string("LightModel { model BASE_COLOR } "
                                     "Material { diffuseColor [1 0 0, 0 0 1] } ") +
                         c.style);
        scene.polyline({SbVec3f(-20, 0, 0), SbVec3f(20, 0, 0)});
        scene.source.thickness = {4, 4};
        scene.source.orientation = {{1, 0}, {1, 0}};
        const RenderResult r = scene.render();
        EXPECT_GT(r.color(14, 32)[0], 0.8f); // the first vertex is red in every binding
        const SbColor end = r.color(50, 32);
        EXPECT_EQ(end[2] > 0.8f, c.blueEnd);
        EXPECT_EQ(end[0] < 0.2f, c.blueEnd);
    }
    // A light at a right angle to the normals leaves a lit ribbon dark; without normals the
    // ribbon is unlit and shows its colour.
    for (bool normals : {false, true}) {
        SCOPED_TRACE(normals ? "normals" : "no normals");
        ShapeScene scene(std::string("DirectionalLight { direction 1 0 0 } "
                                     "Material { diffuseColor 1 1 0 } ") +
                         (normals ? "Normal { vector [0 0 1, 0 0 1] } " : ""));
        scene.polyline({SbVec3f(-20, 0, 0), SbVec3f(20, 0, 0)});
        scene.source.thickness = {4, 4};
        scene.source.orientation = {{1, 0}, {1, 0}};
        const RenderResult r = scene.render();
        EXPECT_EQ(inked(r, 32, 32), !normals);
    }
}

// ---------------------------------------------------------------------------------------------
// The vertex arrays against the immediate-mode drawing.

namespace {

int differingPixels(const RenderResult& a, const RenderResult& b)
{
    if (a.rgb.size() != b.rgb.size())
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return n;
}

// The shape scene with the shape inside a switch: child 0 the shape, child 1 the immediate
// drawing with the shape's settings.
struct ComparedLineScene {
    ComparedLineScene(const std::string& style, const std::string& fields)
    {
        camera = new SoOrthographicCamera;
        camera->ref();
        camera->position.setValue(0, 0, 10);
        camera->height = float(size);
        camera->nearDistance = 1;
        camera->farDistance = 20;
        root = readScene("Separator { " + style + " Switch { whichChild 0 SoLineShape { " +
                         fields + " } } }");
        if (!root)
            return;
        root->insertChild(newLineSetSource(&source), 0);
        SoSearchAction search;
        search.setType(SoLineShape::getClassTypeId());
        search.apply(root);
        shape = static_cast<SoLineShape*>(search.getPath()->getTail());
        search.setType(SoSwitch::getClassTypeId());
        search.apply(root);
        choice = static_cast<SoSwitch*>(search.getPath()->getTail());
        choice->addChild(newImmediateLineShape(shape));
    }
    ~ComparedLineScene()
    {
        if (root)
            root->unref();
        camera->unref();
    }
    // The picture and what the frames printed.
    std::pair<RenderResult, std::string> render(int frames, int child)
    {
        choice->whichChild = child;
        CaptureStdout capture;
        RenderResult r = renderScene(root, size, size, camera, SbColor(0.1f, 0.1f, 0.1f), frames);
        choice->whichChild = 0;
        return {r, capture.stop()};
    }
    void polyline(std::initializer_list<SbVec3f> points)
    {
        for (const SbVec3f& p : points) {
            source.indices.push_back(int32_t(source.coords.size()));
            source.coords.push_back(p);
        }
        source.indices.push_back(-1);
    }

    LineSetSnapshot source;
    SoOrthographicCamera* camera = nullptr;
    SoSeparator* root = nullptr;
    SoLineShape* shape = nullptr;
    SoSwitch* choice = nullptr;
};

// Three polylines (one with an index outside the coordinates) and per-vertex values for all.
void fillLines(ComparedLineScene& scene)
{
    scene.polyline({SbVec3f(-25, -20, 0), SbVec3f(-5, 5, 0), SbVec3f(10, -10, 0), SbVec3f(26, 22, 0)});
    scene.polyline({SbVec3f(-28, 12, 0), SbVec3f(0, 14.5f, 0), SbVec3f(27, 10, 0)});
    scene.source.indices.insert(scene.source.indices.end() - 1, 40);
    scene.polyline({SbVec3f(-20, -27, 0), SbVec3f(20, -25, 0)});
    scene.source.thickness = {2, 3, 1.5f, 4, 2, 2.5f, 3, 1, 2, 2};
    scene.source.orientation = {{1, 0.2f}, {0.5f, 1}, {1, -1}, {0, 1}, {1, 0}, {1, 0.1f},
                                {1, -0.1f}, {0, 0}, {0.2f, 1}, {0.3f, 1}};
    scene.source.textureCoords = {0, 0.3f, 0.6f, 1, 0, 0.5f, 1, 0.5f, 0.2f, 0.9f};
}

const std::string texture = "Texture2 { image 2 1 4 0xff0000ff 0x00ff0080 model MODULATE "
                            "wrapS CLAMP wrapT CLAMP } ";

} // namespace

TEST(LineShapeRender, ArraysDrawWhatImmediateModeDrew)
{
    // Every path of the drawing; the arrays are built in the first frame and reused in the next.
    const struct {
        const char* name;
        std::string style;
        std::string fields;
        bool thickness, orientation, textured;
        int stripMode;
    } cases[] = {
        {"line strips", "BaseColor { rgb 1 0.5 0 } ", "", false, false, false, 0},
        {"lit line strips", "DirectionalLight {} Material { diffuseColor 0.8 0.8 0.2 } "
                            "Normal { vector [0 0 1] } ", "", false, false, false, 0},
        {"vertical ribbons", "BaseColor { rgb 0.3 0.9 0.6 } ", "", true, false, false, 0},
        {"textured vertical ribbons", "BaseColor { rgb 1 1 1 } " + texture, "", true, false, true,
         0},
        {"from the parameterization", "BaseColor { rgb 1 1 1 } " + texture,
         "useSoLineParameterization TRUE", true, false, true, 0},
        {"oriented ribbons, per-vertex materials",
         "LightModel { model BASE_COLOR } Material { diffuseColor [1 0 0, 0 0 1, 0 1 0, 1 1 0] } "
         "MaterialBinding { value PER_VERTEX } ", "", true, true, false, 0},
        {"lit oriented ribbons, normals and materials per vertex",
         "DirectionalLight { direction 0.3 -0.4 -1 } "
         "Material { diffuseColor [1 0 0, 0 0 1, 0 1 0] transparency [0, 0.4] } "
         "MaterialBinding { value PER_VERTEX } Normal { vector [0 0 1, 0.6 0 0.8, 0 0.6 0.8] } ",
         "", true, true, false, 0},
        {"textured oriented ribbons", "BaseColor { rgb 1 1 1 } " + texture, "", true, true, true,
         0},
        {"zig-zags", "BaseColor { rgb 0.9 0.9 0.9 } ", "", true, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineStripMode strip(c.stripMode);
        ComparedLineScene scene(c.style, c.fields);
        ASSERT_NE(scene.root, nullptr);
        fillLines(scene);
        if (!c.thickness)
            scene.source.thickness.clear();
        if (!c.orientation)
            scene.source.orientation.clear();
        if (!c.textured)
            scene.source.textureCoords.clear();
        if (c.fields.find("Parameterization") != std::string::npos)
            scene.source.parameterization = {0, 0.2f, 0.7f, 1, -1, 0, 0.5f, 0.9f, -1, 0, 1, -1};
        const auto arrays = scene.render(2, 0);
        const auto immediate = scene.render(2, 1);
        EXPECT_EQ(differingPixels(arrays.first, immediate.first), 0);
        EXPECT_EQ(arrays.second, immediate.second);
        EXPECT_GT(arrays.first.countDiffering(SbColor(0.1f, 0.1f, 0.1f), 0.05f), 60);
        EXPECT_EQ(scene.shape->getArrayBuildCount(), 1);
    }
}

TEST(LineShapeRender, ArraysFollowTheLineSetMaterialsAndView)
{
    // One context over all frames; after each change the picture is the immediate drawing's, and
    // the arrays are built again exactly when what they hold changed.
    for (bool ribbons : {true, false}) {
        SCOPED_TRACE(ribbons ? "oriented ribbons" : "line strips");
        LineStripMode strip(0);
        ComparedLineScene scene("LightModel { model BASE_COLOR } "
                                "Material { diffuseColor [1 0 0, 0 0 1, 0 1 0] } "
                                "MaterialBinding { value PER_VERTEX } ",
                                "");
        ASSERT_NE(scene.root, nullptr);
        fillLines(scene);
        scene.source.textureCoords.clear();
        if (!ribbons) {
            scene.source.thickness.clear();
            scene.source.orientation.clear();
        }
        RenderView view(size, size, SbColor(0.1f, 0.1f, 0.1f));
        ASSERT_TRUE(view.valid());
        SoSeparator* viewed = new SoSeparator;
        viewed->ref();
        viewed->addChild(scene.camera);
        viewed->addChild(scene.root);
        SoSearchAction search;
        search.setType(SoMaterial::getClassTypeId());
        search.apply(scene.root);
        auto* material = static_cast<SoMaterial*>(search.getPath()->getTail());
        LineSetSnapshot& s = scene.source;
        const struct {
            const char* change;
            std::function<void()> apply;
            bool ribbonsRebuild, stripsRebuild;
        } steps[] = {
            {"nothing", [] {}, false, false},
            {"a coordinate moved in place", [&] { s.coords[2] = SbVec3f(12, -4, 0); }, true, true},
            {"a thickness changed in place", [&] { if (ribbons) s.thickness[1] = 5; }, true, false},
            {"an orientation changed in place", [&] { if (ribbons) s.orientation[0] = {0, 1}; },
             true, false},
            {"a material colour", [&] { material->diffuseColor.set1Value(1, SbColor(1, 1, 1)); },
             true, false},
            {"the camera", [&] { scene.camera->position = SbVec3f(3, 2, 10); }, true, false},
            {"lineStripMode", [&] { lineStripMode = 1; }, true, false},
            {"nothing again", [] {}, false, false},
        };
        int builds = 0;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.change);
            step.apply();
            const RenderResult arrays = view.render(viewed);
            builds += (ribbons ? step.ribbonsRebuild : step.stripsRebuild) || builds == 0;
            EXPECT_EQ(scene.shape->getArrayBuildCount(), builds);
            EXPECT_EQ(differingPixels(arrays, scene.render(1, 1).first), 0);
        }
        viewed->unref();
    }
}
