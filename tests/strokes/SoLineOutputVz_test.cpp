// The stroke output base through a recording subclass: armed writes in render and callback
// traversals, one per arming, the timed section on the console (nested sections indented),
// staying armed without settings or lines, dots only as circles, and a straight stroke as one
// contour of its two cap arcs.
#include "CaptureStdout.h"
#include "StrokeScene.h"

#include "base/support/TimedSection.h"
#include "strokes/ContourArcVz.h"
#include "strokes/ContourLineVz.h"
#include "strokes/SoLineOutputVz.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace {

// Kept as a float so the expected cap angles and dot spacing are computed in the same precision as
// the values they are compared with.
const float pi = 3.14159265358979f;

// Copies of the contour elements handed to fillContour.
struct Element {
    // True for a copied ContourArcVz; a ContourLineVz copy keeps only its point in x and y, with
    // radius and both angles left at zero.
    bool arc;
    float x, y, radius, angle0, angle1; // a point is at (x, y)
};

} // namespace

// Records the output operations (a node class of the tests: registered on first use).
class RecordingOutput : public SoLineOutputVz {
    typedef SoLineOutputVz inherited;
    SO_NODE_HEADER(RecordingOutput);

public:
    // OutputScene calls this only while the type id is still badType, so any number of scenes in
    // one test process register the class once.
    static void initClass()
    {
        LUMETRA_LINE_NODE_INIT_CLASS(RecordingOutput, SoLineOutputVz,
                                     &RecordingOutput::createInstance);
    }
    RecordingOutput() { SO_NODE_CONSTRUCTOR(RecordingOutput); }

    // Walks the list from contourHead, copying each arc or line and advancing by the value discard
    // returns, so every element is released as it is read; the straight-stroke test relies on this
    // when it expects both pools to hold no live elements afterwards.
    void fillContour() override
    {
        calls += "contour ";
        std::vector<Element> contour;
        for (ContourElementVz* e = contourHead; e;) {
            if (auto* arc = dynamic_cast<ContourArcVz*>(e))
                contour.push_back({true, arc->cx, arc->cy, arc->radius, arc->angle0, arc->angle1});
            else if (auto* line = dynamic_cast<ContourLineVz*>(e))
                contour.push_back({false, line->x, line->y, 0, 0, 0});
            e = e->discard();
        }
        // The list is emptied by hand because its elements were just discarded; leaving the old
        // pointers would hand the base node released elements.
        contourHead = contourTail = nullptr;
        contours.push_back(contour);
    }
    // Circles are kept in call order, which the dots test depends on when it checks the positions
    // along the line and then the lone disc last.
    void fillCircle(const SbVec2f& centre, float radius) override
    {
        calls += "circle ";
        circles.emplace_back(centre, radius);
    }
    void begin(int width, int height) override
    {
        calls += "begin(" + std::to_string(width) + "x" + std::to_string(height) + ") ";
    }
    // No trailing space, so a full write logs exactly "begin(WxH) contour end".
    void end() override { calls += "end"; }

    std::string calls;
    std::vector<std::vector<Element>> contours;
    std::vector<std::pair<SbVec2f, float>> circles;

protected:
    // Protected, so instances are released through unref rather than deleted directly.
    ~RecordingOutput() override = default;
};

SO_NODE_SOURCE(RecordingOutput);

namespace {

// A stroke scene with the recording output last.
struct OutputScene : StrokeScene {
    // Line width 10 makes the stroke radius 5, the radius the straight-stroke test expects; the
    // 120x80 size is what begin reports.
    explicit OutputScene(const std::string& settings = "SoLineSettingsVz { lineWidth 10 "
                                                       "maxWidth 100 } ")
        : StrokeScene(settings, 120, 80)
    {
        if (RecordingOutput::getClassTypeId() == SoType::badType())
            RecordingOutput::initClass();
        output = new RecordingOutput;
        // Added after the scene's other children so the output node is reached after the strokes
        // in a traversal.
        root->addChild(output);
    }
    RecordingOutput* output;
};

// regex_match must cover the whole output, so it allows exactly one opening and one closing line
// for the section, with a time shown to two decimals.
const std::regex timing("\\+SoLineOutputVz\n-SoLineOutputVz: [0-9]+\\.[0-9]{2}ms\n");

} // namespace

TEST(LineOutputVz, BaseNodeIsAbstractWithTheModifierField)
{
    const SoType type = SoLineOutputVz::getClassTypeId();
    EXPECT_FALSE(type.canCreateInstance());
    EXPECT_TRUE(type.getParent() == SoNode::getClassTypeId());
    OutputScene scene;
    const SoFieldData* fields = static_cast<SoNode*>(scene.output)->getFieldData();
    // An ASSERT, so a wrong field count stops the test before field 0 is read.
    ASSERT_EQ(fields->getNumFields(), 1);
    EXPECT_STREQ(fields->getFieldName(0).getString(), "modifyMethod");
    EXPECT_FALSE(scene.output->writeRequested);
    EXPECT_EQ(scene.output->contourHead, nullptr);
    EXPECT_EQ(scene.output->fileName.getValue(), "");
}

TEST(LineOutputVzRender, IdleUntilArmedThenOneWritePerArming)
{
    OutputScene scene;
    scene.polyline({SbVec2f(-30, 0), SbVec2f(30, 0)});
    CaptureStdout capture;
    // Two frames while disarmed: no console output and no calls recorded.
    scene.render(2);
    EXPECT_EQ(capture.stop(), "");
    EXPECT_EQ(scene.output->calls, "");

    // One arming and three rendered frames still give a single begin, contour and end, and the
    // flag is cleared afterwards.
    scene.output->writeRequested = true;
    CaptureStdout again;
    scene.render(3);
    const std::string out = again.stop();
    EXPECT_TRUE(std::regex_match(out, timing)) << out;
    EXPECT_EQ(scene.output->calls, "begin(120x80) contour end");
    EXPECT_FALSE(scene.output->writeRequested);

    // A callback traversal writes as well.
    scene.output->calls.clear();
    scene.output->writeRequested = true;
    // The callback action is given the same 120x80 viewport, so begin reports the same size as in
    // the render traversal.
    SoCallbackAction callback(SbViewportRegion(120, 80));
    CaptureStdout third;
    callback.apply(scene.root);
    EXPECT_TRUE(std::regex_match(third.stop(), timing));
    EXPECT_EQ(scene.output->calls, "begin(120x80) contour end");
    EXPECT_FALSE(scene.output->writeRequested);
}

TEST(LineOutputVzRender, StaysArmedWithoutSettingsOrLines)
{
    // An empty settings string leaves the scene without a settings node: the section is still
    // timed, but nothing is written and the arming survives every frame.
    OutputScene scene("");
    scene.polyline({SbVec2f(-30, 0), SbVec2f(30, 0)});
    scene.output->writeRequested = true;
    for (int frame = 0; frame < 2; ++frame) {
        CaptureStdout capture;
        scene.render();
        const std::string out = capture.stop();
        EXPECT_TRUE(std::regex_match(out, timing)) << out;
        EXPECT_EQ(scene.output->calls, "");
        EXPECT_TRUE(scene.output->writeRequested);
    }
    // Settings, but no lines.
    OutputScene empty;
    empty.output->writeRequested = true;
    CaptureStdout capture;
    empty.render();
    EXPECT_TRUE(std::regex_match(capture.stop(), timing));
    EXPECT_EQ(empty.output->calls, "");
    EXPECT_TRUE(empty.output->writeRequested);
}

TEST(LineOutputVzRender, StraightStrokeIsOneContourOfTwoCapArcs)
{
    OutputScene scene;
    // Worked case: ends at x = -30 and 30, radius 5; the start cap spans pi/2 to 3pi/2 (the left
    // half) and the end cap spans -pi/2 to pi/2 (the right half), with no line elements in
    // between.
    scene.polyline({SbVec2f(-30, 10), SbVec2f(30, 10)});
    scene.output->writeRequested = true;
    CaptureStdout quiet;
    scene.render();
    ASSERT_EQ(scene.output->contours.size(), 1u);
    const std::vector<Element>& c = scene.output->contours[0];
    ASSERT_EQ(c.size(), 2u);
    // The start cap's half circle around the back of the first disc, then the end cap's around
    // the front of the last; each ends where the straight side to the other begins.
    EXPECT_TRUE(c[0].arc && c[1].arc);
    EXPECT_FLOAT_EQ(c[0].x, -30.0f);
    EXPECT_FLOAT_EQ(c[0].y, 10.0f);
    EXPECT_FLOAT_EQ(c[0].radius, 5.0f);
    EXPECT_NEAR(c[0].angle0, pi / 2, 1e-5);
    EXPECT_NEAR(c[0].angle1, 3 * pi / 2, 1e-5);
    EXPECT_FLOAT_EQ(c[1].x, 30.0f);
    EXPECT_NEAR(c[1].angle0, -pi / 2, 1e-5);
    EXPECT_NEAR(c[1].angle1, pi / 2, 1e-5);
    EXPECT_TRUE(scene.output->circles.empty());
    EXPECT_EQ(ContourArcVz::pool.live(), 0);
    EXPECT_EQ(ContourLineVz::pool.live(), 0);
}

TEST(LineOutputVzRender, DotsOnlyPictureFillsNoContour)
{
    // Line width 4 gives dot radius 2; the third density value belongs to the lone vertex of the
    // second polyline.
    OutputScene scene("SoLineSettingsVz { lineWidth 4 } ");
    scene.polyline({SbVec2f(-50, 0), SbVec2f(50, 0)});
    scene.polyline({SbVec2f(0, 20)});
    scene.source.density = {0.3f, 0.3f, 0.5f};
    scene.output->writeRequested = true;
    CaptureStdout quiet;
    scene.render();
    const std::string& calls = scene.output->calls;
    EXPECT_EQ(calls.find("contour"), std::string::npos);
    // rfind from position 0 returning 0 checks that the calls begin with this prefix and that the
    // first drawing call is a circle.
    EXPECT_EQ(calls.rfind("begin(120x80) circle ", 0), 0u) << calls;
    // Dots 2 pi / 0.6 x radius 2 apart along the line, and the lone disc.
    const float step = pi / 0.6f * 2.0f;
    // Worked: step = pi / 0.6 * 2 ≈ 10.47; 100 / 10.47 ≈ 9.55 floors to 9, plus the dot at x = -50
    // gives 10 dots, then 11 circles in all with the lone disc.
    const std::size_t dots = std::size_t(std::floor(100.0f / step)) + 1;
    ASSERT_EQ(scene.output->circles.size(), dots + 1);
    for (std::size_t i = 0; i < dots; ++i) {
        EXPECT_NEAR(scene.output->circles[i].first[0], -50.0f + float(i) * step, 1e-3) << i;
        EXPECT_FLOAT_EQ(scene.output->circles[i].second, 2.0f);
    }
    EXPECT_EQ(scene.output->circles.back().first, SbVec2f(0, 20));
    EXPECT_EQ(calls.substr(calls.size() - 3), "end");
}

TEST(LineOutputVzRender, NestedSectionsIndentByOneTabEach)
{
    OutputScene scene;
    scene.polyline({SbVec2f(-30, 0), SbVec2f(30, 0)});
    scene.output->writeRequested = true;
    CaptureStdout capture;
    {
        // Each open section adds one tab in front of the lines printed inside it, so the output
        // node's section sits two tabs deep.
        TimedSection outer("outer");
        {
            TimedSection inner("inner");
            scene.render();
        }
    }
    const std::string out = capture.stop();
    const std::regex nested("\\+outer\n\t\\+inner\n\t\t\\+SoLineOutputVz\n"
                            "\t\t-SoLineOutputVz: [0-9.]+ms\n\t-inner: [0-9.]+ms\n"
                            "-outer: [0-9.]+ms\n");
    EXPECT_TRUE(std::regex_match(out, nested)) << out;
    // Once every section has closed, the depth counter is back to zero.
    EXPECT_EQ(timedSectionDepth, 0);
}
