// The text annotation drawn offscreen in a 200 x 200 viewport whose orthographic camera puts
// the origin at pixel (100, 100): the translucent box and the black glyphs, justification and
// line spacing, anchors left of and below the window, drawing over nearer geometry, the delayed
// pass, render caching around it, the box at another resolution, anchors without an image, and
// what other actions see (no bounding box, no pick).
#include "ActionRender.h"
#include "RenderHarness.h"

#include "render/SoTextAnnotation.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSubNode.h>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Counts its GL renders in the ordinary and in the delayed pass; it leaves caches alone, so it
// misses the frames a render cache replays.
class AnnotationPassCounter : public SoNode {
    typedef SoNode inherited;
    SO_NODE_HEADER(AnnotationPassCounter);

public:
    static void initClass() { SO_NODE_INIT_CLASS(AnnotationPassCounter, SoNode, "Node"); }
    AnnotationPassCounter() { SO_NODE_CONSTRUCTOR(AnnotationPassCounter); }
    void GLRender(SoGLRenderAction* action) override
    {
        ++(action->isRenderingDelayedPaths() ? delayed : ordinary);
    }
    int ordinary = 0;
    int delayed = 0;

protected:
    ~AnnotationPassCounter() override {}
};

SO_NODE_SOURCE(AnnotationPassCounter);

namespace {

AnnotationPassCounter* newAnnotationPassCounter()
{
    if (AnnotationPassCounter::getClassTypeId() == SoType::badType())
        AnnotationPassCounter::initClass();
    return new AnnotationPassCounter;
}

const int size = 200;
const SbColor black(0, 0, 0);
const SbColor grey100(100 / 255.0f, 100 / 255.0f, 100 / 255.0f);
const std::string camera =
    "OrthographicCamera { position 0 0 5 height 2 nearDistance 1 farDistance 10 }\n";

std::string annotationScene(const std::string& fields, const std::string& before = "")
{
    return "Separator {\n" + camera + before + " SoTextAnnotation { " + fields + " }\n}\n";
}

ActionRenderResult renderText(const std::string& text, const SbColor& background = grey100,
                              float pixelsPerInch = 72.0f,
                              const std::function<void()>& inContext = nullptr)
{
    SoSeparator* root = readScene(text);
    if (!root)
        return ActionRenderResult();
    // Reads the scene, returns an empty result when parsing fails, and renders one frame whose
    // viewport carries the given resolution; `inContext` runs in the GL context after the frame.
    // The message on the next check is built only when the check fails, so `front()` is read only
    // when there is an error.
    SbViewportRegion viewport(size, size);
    viewport.setPixelsPerInch(pixelsPerInch);
    SoGLRenderAction action(viewport);
    ActionRenderResult r = renderWithAction(action, root, background, 1, inContext);
    root->unref();
    EXPECT_TRUE(r.glErrors.empty()) << "GL error " << r.glErrors.front();
    return r;
}

// The glyph pixels: black, where background and box are grey.
struct Mask {
    // Row-major on/off pixels, indexed as `y * width + x`; `at` answers false outside the window,
    // which `shiftedCopy` relies on for pixels moved off the image.
    int width = 0, height = 0;
    std::vector<char> on;
    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x];
    }
    int count() const { return int(std::count(on.begin(), on.end(), 1)); }
};

// A pixel counts as glyph when every channel is below 0.15. The box over grey100 is about 0.76 and
// grey100 itself about 0.39, so only the near-black text passes.
Mask glyphs(const RenderResult& r)
{
    Mask m;
    m.width = r.width;
    m.height = r.height;
    m.on.assign(std::size_t(r.width) * r.height, 0);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const SbColor c = r.color(x, y);
            m.on[y * r.width + x] = c[0] < 0.15f && c[1] < 0.15f && c[2] < 0.15f;
        }
    return m;
}

struct Rect {
    // The starting bounds make the first `add` set all four; a rectangle with nothing added has x1
    // < x0 and reads as empty.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1; // inclusive pixel bounds
    void add(int x, int y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool empty() const { return x1 < x0; }
};

// Bounds of the pixels that differ from the background.
Rect drawn(const RenderResult& r, const SbColor& background)
{
    // A pixel counts as drawn when its RGB distance from the background exceeds 0.02, so the
    // translucent box counts as well as the glyphs.
    Rect b;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if ((r.color(x, y) - background).length() > 0.02f)
                b.add(x, y);
    return b;
}

// The text lines as bands of rows holding glyph pixels, top line first.
std::vector<Rect> lineBands(const Mask& m)
{
    // Rows are scanned from the top (highest y) down. A glyph row opens a new band only if it is
    // the first one or lies more than 3 rows below the last glyph row, so small gaps inside one
    // line of text stay in one band.
    std::vector<Rect> bands;
    int lastRow = 0;
    for (int y = m.height - 1; y >= 0; --y) {
        bool any = false;
        for (int x = 0; x < m.width; ++x)
            if (m.at(x, y)) {
                if (!any && (bands.empty() || lastRow - y > 3))
                    bands.emplace_back();
                any = true;
                bands.back().add(x, y);
            }
        if (any)
            lastRow = y;
    }
    return bands;
}

// True when mask b is mask a moved by (dx, dy) give or take one pixel in each direction, over
// the pixels of b's window.
bool shiftedCopy(const Mask& a, const Mask& b, int dx, int dy)
{
    // Tries the nine offsets of up to one pixel and compares every pixel of b with a at the
    // shifted place. Pixels whose source lies outside a must be off in b. The first offset that
    // matches ends the search.
    for (int ex = -1; ex <= 1; ++ex)
        for (int ey = -1; ey <= 1; ++ey) {
            bool same = true;
            for (int y = 0; y < b.height && same; ++y)
                for (int x = 0; x < b.width && same; ++x)
                    same = b.at(x, y) == a.at(x - dx - ex, y - dy - ey);
            if (same)
                return true;
        }
    return false;
}

int glutWidth(const char* text)
{
    // Pixel width of the text in GLUT's 12-point Helvetica bitmap font, the measure the tests
    // compare lines and boxes against.
    return glutBitmapLength(GLUT_BITMAP_HELVETICA_12, reinterpret_cast<const unsigned char*>(text));
}

} // namespace

TEST(SoTextAnnotation, DefaultsAndJustificationNamesInAFile)
{
    SoTextAnnotation* node = new SoTextAnnotation;
    node->ref();
    EXPECT_TRUE(node->on.getValue());
    EXPECT_EQ(node->translation.getValue(), SbVec3f(0, 0, 0));
    ASSERT_EQ(node->string.getNum(), 1);
    EXPECT_STREQ(node->string[0].getString(), "");
    EXPECT_EQ(node->spacing.getValue(), 1.0f);
    EXPECT_EQ(node->justification.getValue(), int(SoTextAnnotation::LEFT));
    node->unref();

    // The names read from a file map to 1, 2 and 3, and a two-element string list keeps both
    // entries.
    const struct {
        const char* name;
        int value;
    } names[] = {{"LEFT", 1}, {"RIGHT", 2}, {"CENTER", 3}};
    for (const auto& n : names) {
        SoSeparator* root = readScene(std::string("SoTextAnnotation { justification ") + n.name +
                                      " string [ \"a\", \"b\" ] }");
        ASSERT_NE(root, nullptr) << n.name;
        // The node read from the text is child 0 of the separator `readScene` returns.
        const SoTextAnnotation* read = static_cast<SoTextAnnotation*>(root->getChild(0));
        EXPECT_EQ(read->justification.getValue(), n.value) << n.name;
        EXPECT_EQ(read->string.getNum(), 2);
        root->unref();
    }
}

TEST(SoTextAnnotationRender, OffDrawsNothingAndAddsNoDelayedPath)
{
    for (bool on : {false, true}) {
        SoSeparator* root = readScene(annotationScene(
            std::string("on ") + (on ? "TRUE" : "FALSE") + " string \"Hello World\""));
        ASSERT_NE(root, nullptr);
        // The counter shares the annotation's group, so the annotation's delayed path passes it.
        AnnotationPassCounter* counter = newAnnotationPassCounter();
        // Index 1 places the counter after the camera and before the annotation.
        root->insertChild(counter, 1);
        SoGLRenderAction action(SbViewportRegion(size, size));
        const ActionRenderResult r = renderWithAction(action, root, black);
        EXPECT_EQ(counter->ordinary, 1);
        EXPECT_EQ(counter->delayed, on ? 1 : 0) << "on " << on;
        if (on)
            EXPECT_GT(r.image.countDiffering(black), 1000);
        else
            EXPECT_EQ(r.image.countDiffering(black, 0.0f), 0);
        root->unref();
    }
}

TEST(SoTextAnnotationRender, OneLineOnATranslucentWhiteBox)
{
    const std::string text = annotationScene("string \"Hello World\"");
    // Over black the box is white at alpha 0.6: grey 153.
    const RenderResult overBlack = renderText(text, black).image;
    const Rect box = drawn(overBlack, black);
    // The box reaches from about 3 pixels left of and 7 below the anchor pixel (100, 100) to about
    // 113, one line high.
    EXPECT_NEAR(box.x0, 97, 1);
    EXPECT_NEAR(box.x1, 167, 1);
    EXPECT_NEAR(box.y0, 93, 1);
    EXPECT_NEAR(box.y1, 113, 1);
    // (98, 94) lies inside the box but off the glyphs: 0.6 × 255 = 153.
    EXPECT_EQ(overBlack.channel(98, 94, 0), 153);
    EXPECT_EQ(overBlack.channel(98, 94, 1), 153);
    EXPECT_EQ(overBlack.channel(98, 94, 2), 153);

    // Over grey 100 it is grey 193, and the glyphs are black, inside it, from the anchor on.
    const RenderResult overGrey = renderText(text, grey100).image;
    // 0.6 × 255 + 0.4 × 100 = 153 + 40 = 193.
    EXPECT_EQ(overGrey.channel(98, 94, 0), 193);
    const Rect boxOverGrey = drawn(overGrey, grey100);
    EXPECT_EQ(boxOverGrey.x0, box.x0);
    EXPECT_EQ(boxOverGrey.y1, box.y1);
    const Mask m = glyphs(overGrey);
    EXPECT_GT(m.count(), 100);
    Rect ink;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (m.at(x, y))
                ink.add(x, y);
    EXPECT_GE(ink.x0, box.x0);
    EXPECT_LE(ink.x1, box.x1);
    EXPECT_GE(ink.y0, box.y0);
    EXPECT_LE(ink.y1, box.y1);
    EXPECT_GE(ink.x0, 100);
    EXPECT_LE(ink.x1, 100 + glutWidth("Hello World"));
    EXPECT_EQ(ink.y0, 100) << "no descenders: the baseline is the anchor's row";
    EXPECT_EQ(glutWidth("Hello World"), 65);
    // 71 pixels wide for 65 pixels of text: 3 pixels of margin on each side.
    EXPECT_EQ(box.x1 + 1 - box.x0, glutWidth("Hello World") + 6);
}

TEST(SoTextAnnotationRender, JustifiedLinesGoDownFromTheAnchor)
{
    const char* lines[] = {"ABC", "A", "ABCDEFG"};
    const std::string strings = "string [ \"ABC\", \"A\", \"ABCDEFG\" ]";
    for (float spacing : {1.0f, 2.0f}) {
        // `std::to_string` writes the float with six decimals, for example "2.000000", which the
        // file reader accepts.
        const std::string spacingField = " spacing " + std::to_string(spacing);
        const std::vector<Rect> left = lineBands(glyphs(
            renderText(annotationScene(strings + spacingField + " justification LEFT")).image));
        ASSERT_EQ(left.size(), 3u);
        // Baselines (the lowest glyph rows: no descenders) 24 x spacing rows apart.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(left[i].y0, 100 - int(24 * spacing) * i) << "line " << i;

        const struct {
            const char* name;
            float share; // of the line's width that the line moves left
        } justifications[] = {{"CENTER", 0.5f}, {"RIGHT", 1.0f}};
        for (const auto& j : justifications) {
            SCOPED_TRACE(std::string(j.name) + spacingField);
            const std::vector<Rect> bands = lineBands(glyphs(
                renderText(annotationScene(strings + spacingField + " justification " + j.name))
                    .image));
            ASSERT_EQ(bands.size(), 3u);
            for (int i = 0; i < 3; ++i) {
                // For example, CENTER moves "ABC" left by half its GLUT width, and RIGHT by all of
                // it. The band keeps its width and rows; only its left edge moves.
                const float shift = -j.share * float(glutWidth(lines[i]));
                EXPECT_NEAR(bands[i].x0 - left[i].x0, shift, 1.0f) << "line " << i;
                EXPECT_EQ(bands[i].x1 - bands[i].x0, left[i].x1 - left[i].x0) << "line " << i;
                EXPECT_EQ(bands[i].y0, left[i].y0) << "line " << i;
                EXPECT_EQ(bands[i].y1, left[i].y1) << "line " << i;
            }
        }
    }
}

TEST(SoTextAnnotationRender, AnchorsLeftOfOrBelowTheWindowShowTheVisiblePart)
{
    const std::string strings = "string [ \"Hello World\", \"second line\" ]";
    const Mask reference = glyphs(renderText(annotationScene(strings)).image);
    const struct {
        const char* translation;
        // The camera spans 2 units over 200 pixels, 100 pixels per unit. So -1.2 puts the anchor
        // at column -20, -1.04 puts it at row -4, and -0.8 moves it 80 rows down.
        int dx, dy; // the anchor's move in pixels
    } cases[] = {{"-1.2 0 0", -120, 0}, {"0 -1.04 0", 0, -104}, {"-1.2 -1.04 0", -120, -104},
                 {"-1.2 -0.8 0", -120, -80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation);
        const Mask moved = glyphs(
            renderText(annotationScene(strings + " translation " + c.translation)).image);
        EXPECT_GT(moved.count(), 5) << "some glyph pixels are inside";
        EXPECT_TRUE(shiftedCopy(reference, moved, c.dx, c.dy));
    }
    // Anchor 20 pixels left of the window: "Hello World" ends at column 45.
    const Mask left = glyphs(renderText(annotationScene("string \"Hello World\" translation -1.2 0 0")).image);
    Rect ink;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (left.at(x, y))
                ink.add(x, y);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.x1, 46);
    // Column 45 is -20 + 65; the range allows a few pixels for the glyphs' own side bearings.
    EXPECT_GE(ink.x1, 40);
}

TEST(SoTextAnnotationRender, DrawsOverNearerGeometryAndTurnsTheDepthTestBackOn)
{
    // A red square at z = 1, in front of the anchor at z = 0.
    const std::string redSquare = " LightModel { model BASE_COLOR } BaseColor { rgb 1 0 0 }\n"
                                  " Separator { Coordinate3 { point [ -1 -1 1, 1 -1 1, 1 1 1, -1 1 1 ] }"
                                  " FaceSet { numVertices 4 } }\n";
    GLboolean depthTestAfter = GL_FALSE;
    // `glIsEnabled` is read in the context after the frame, so it sees the state the annotation
    // left behind.
    const RenderResult r = renderText(annotationScene("string \"Hello World\"", redSquare), black,
                                      72.0f, [&] { depthTestAfter = glIsEnabled(GL_DEPTH_TEST); })
                               .image;
    EXPECT_TRUE(depthTestAfter);
    // White at alpha 0.6 over red, and black glyphs.
    EXPECT_EQ(r.channel(98, 94, 0), 255);
    EXPECT_EQ(r.channel(98, 94, 1), 153);
    EXPECT_EQ(r.channel(98, 94, 2), 153);
    EXPECT_GT(glyphs(r).count(), 100);
    EXPECT_EQ(r.channel(10, 10, 0), 255) << "the red square outside the box";
}

TEST(SoTextAnnotationRender, ASeparatorAroundItNeverCachesTheRender)
{
    const struct {
        const char* caching;
        bool annotation;
        bool everyFrame;
    } cases[] = {{"ON", true, true}, {"AUTO", true, true}, {"ON", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caching) + (c.annotation ? " with" : " without"));
        SoSeparator* root = readScene(
            "Separator {\n" + camera + " Separator { renderCaching " + c.caching +
            " LightModel { model BASE_COLOR } Cube { width 0.2 height 0.2 depth 0.2 } " +
            (c.annotation ? "SoTextAnnotation { string \"Hello\" }" : "") + " }\n}\n");
        ASSERT_NE(root, nullptr);
        AnnotationPassCounter* counter = newAnnotationPassCounter();
        // Child 1 of the root is the inner separator after the camera; index 0 places the counter
        // before the cube.
        static_cast<SoSeparator*>(root->getChild(1))->insertChild(counter, 0);
        SoGLRenderAction action(SbViewportRegion(size, size));
        const ActionRenderResult r = renderWithAction(action, root, black, 10);
        if (c.everyFrame)
            EXPECT_EQ(counter->ordinary, 10);
        else
            EXPECT_LT(counter->ordinary, 10) << "the separator caches without the annotation";
        EXPECT_GT(r.image.countDiffering(black), 0);
        root->unref();
    }
}

TEST(SoTextAnnotationRender, BoxAtTwiceTheResolutionReachesTwelvePixelsHigher)
{
    const std::string text = annotationScene("string \"Hello World\"");
    const RenderResult at72 = renderText(text, black, 72.0f).image;
    const RenderResult at144 = renderText(text, black, 144.0f).image;
    const Rect box72 = drawn(at72, black), box144 = drawn(at144, black);
    // Only the top edge moves with resolution. At 144 pixels per inch the box is 12 rows taller,
    // while its bottom, its sides and the glyph mask stay the same.
    EXPECT_EQ(box144.y1, box72.y1 + 12);
    EXPECT_EQ(box144.y0, box72.y0);
    EXPECT_EQ(box144.x0, box72.x0);
    EXPECT_EQ(box144.x1, box72.x1);
    // The glyphs themselves do not change.
    const RenderResult grey72 = renderText(text, grey100, 72.0f).image;
    const RenderResult grey144 = renderText(text, grey100, 144.0f).image;
    EXPECT_EQ(glyphs(grey72).on, glyphs(grey144).on);
}

TEST(SoTextAnnotationRender, NoLinesOrNoImageOfTheAnchorDrawNothing)
{
    // An empty string list has no box; an anchor at the eye or behind it has no image.
    const std::string perspective =
        "PerspectiveCamera { position 0 0 5 nearDistance 1 farDistance 10 }\n";
    // A perspective camera at z = 5 puts the anchor at 0 0 5 on the eye and the anchor at 0 0 7
    // behind it. All three frames must equal the background exactly.
    const std::string scenes[] = {
        annotationScene("string [ ]"),
        "Separator {\n" + perspective + " SoTextAnnotation { string \"x\" translation 0 0 5 } }",
        "Separator {\n" + perspective + " SoTextAnnotation { string \"x\" translation 0 0 7 } }",
    };
    for (const std::string& text : scenes) {
        SCOPED_TRACE(text);
        EXPECT_EQ(renderText(text, black).image.countDiffering(black, 0.0f), 0);
    }
}

TEST(SoTextAnnotation, NoBoundingBoxNoPrimitivesNoPick)
{
    SoSeparator* root = readScene("Separator { SoTextAnnotation { string \"Hello World\" } }");
    ASSERT_NE(root, nullptr);
    SoGetBoundingBoxAction box(SbViewportRegion(size, size));
    box.apply(root);
    EXPECT_TRUE(box.getBoundingBox().isEmpty());

    SoCallbackAction callback;
    int primitives = 0;
    // Registered for `SoShape`, so the callback counts triangles from any shape type below the
    // root.
    callback.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void* n, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
           const SoPrimitiveVertex*) { ++*static_cast<int*>(n); },
        &primitives);
    callback.apply(root);
    EXPECT_EQ(primitives, 0);

    SoRayPickAction pick(SbViewportRegion(size, size));
    // The ray starts at z = 5 and goes down the -z axis, through the anchor at the origin.
    pick.setRay(SbVec3f(0, 0, 5), SbVec3f(0, 0, -1));
    pick.setPickAll(TRUE);
    pick.apply(root);
    EXPECT_EQ(pick.getPickedPointList().getLength(), 0);

    // Beside a cube the box is the cube's.
    SoSeparator* cube = readScene("Cube { }");
    ASSERT_NE(cube, nullptr);
    root->addChild(cube);
    cube->unref();
    box.apply(root);
    // The default cube spans -1 to 1, and the annotation adds nothing to that box.
    EXPECT_EQ(box.getBoundingBox().getMin(), SbVec3f(-1, -1, -1));
    EXPECT_EQ(box.getBoundingBox().getMax(), SbVec3f(1, 1, 1));
    root->unref();
}

TEST(SoTextAnnotationRender, FirstTextOfAProcessInitialisesGlut)
{
    // A fresh process, where nobody called glutInit: a font call before it would end the
    // process with exit code 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool before = glutGet(GLUT_INIT_STATE) != 0;
            const RenderResult r = renderText(annotationScene("string \"Hello World\""), grey100).image;
            std::exit(!before && glutGet(GLUT_INIT_STATE) && glyphs(r).count() > 100 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
