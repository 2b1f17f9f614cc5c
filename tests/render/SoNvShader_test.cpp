// The NV shader node drawn offscreen.  A recorder stands in for the kit's dispatch table and
// leaves marks in GL's feedback stream for every list call, enable and disable the element
// makes, so each frame shows what GL received, also when a render cache replays it:
// - nested separators with a shader each: outer list, inner list, outer list again on leaving
//   the inner, combiners disabled on leaving the outer (without the extension: the same calls,
//   no enable or disable), the same every frame with caching on, off and forced;
// - a text with errors prints the parse-error line and the kit's message once per change (not
//   per frame or context), keeps no list and deletes the list of an earlier good text;
// - a scene read while no GL context exists compiles at its first render, also when the
//   sensor has not fired by then;
// - an ignored program sets nothing;
// - each GL context gets its own list, deleted in that context once the node is gone;
// - with the default table (no NV extension here) the programs leave the picture unchanged and
//   raise no GL error.
#include "ActionRender.h"
#include "CaptureStdout.h"
#include "NvShaderView.h"
#include "NvparseRecorder.h"
#include "RenderHarness.h"

#include "render/SoNvShader.h"

#include <Inventor/SoDB.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const outerProgram = "!!RC1.0\n{ rgb { spare0 = tex0 * col0; } }\nout.rgb = spare0;";
const char* const innerProgram = "!!RC1.0\n{ rgb { spare0 = col0; } }\nout.rgb = spare0;";
const char* const badProgram = "!!RC1.0\n{\n  rgb { spare0 = tex9; }\n}\nout.rgb = spare0;";

const float enableMark = -1.0f;
const float disableMark = -2.0f;

// What a frame's sensors would have done by now in an application: fire the field sensors.
void processSensors()
{
    SoDB::getSensorManager()->processDelayQueue(FALSE);
}

SoNvShader* findShader(SoNode* root, const char* name)
{
    SoSearchAction search;
    search.setName(SbName(name));
    search.setInterest(SoSearchAction::FIRST);
    search.apply(root);
    return search.getPath() ? static_cast<SoNvShader*>(search.getPath()->getTail()) : nullptr;
}

std::string shaderScene(const std::string& caching, const char* program)
{
    return "Separator { renderCaching " + caching +
           "\n"
           " OrthographicCamera { position 0 0 5 height 4 }\n"
           " DEF shader SoNvShader { program \"" +
           program +
           "\" }\n"
           " Cube {}\n"
           "}\n"
           "Cube {}\n";
}

std::string nestedScene(const std::string& caching)
{
    return "Separator { renderCaching " + caching +
           "\n"
           " OrthographicCamera { position 0 0 5 height 4 }\n"
           " DEF outer SoNvShader { program \"" +
           outerProgram +
           "\" }\n"
           " Cube {}\n"
           " Separator { renderCaching " +
           caching +
           "\n"
           "  DEF inner SoNvShader { program \"" +
           innerProgram +
           "\" }\n"
           "  Translation { translation 1 0 0 }\n"
           "  Cube {}\n"
           " }\n"
           " Cube {}\n"
           "}\n"
           "Cube {}\n";
}

// The element's calls among everything recorded.
std::vector<NvCall> elementCalls(const NvparseRecorder& recorder)
{
    return recorder.callsNamed({"glCallList", "glEnable", "glDisable"});
}

NvCall callList(std::uint32_t list)
{
    return {"glCallList", {double(list)}, ""};
}
const NvCall enableCombiners = {"glEnable", {GL_REGISTER_COMBINERS_NV}, ""};
const NvCall disableCombiners = {"glDisable", {GL_REGISTER_COMBINERS_NV}, ""};

} // namespace

TEST(SoNvShader, DefaultsAndFileFormat)
{
    SoNvShader* node = new SoNvShader;
    node->ref();
    EXPECT_STREQ(node->program.getValue().getString(), "");
    EXPECT_EQ(node->getDisplayList(1), 0u);
    node->unref();

    SoSeparator* root = readScene("SoNvShader { program \"!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND\" }");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getNumChildren(), 1);
    ASSERT_TRUE(root->getChild(0)->isOfType(SoNvShader::getClassTypeId()));
    EXPECT_STREQ(static_cast<SoNvShader*>(root->getChild(0))->program.getValue().getString(),
                 "!!VP1.0\nMOV o[HPOS], v[OPOS];\nEND")
        << "the text keeps its line ends";
    root->unref();
}

TEST(SoNvShaderRender, NestedSeparatorsRestoreTheOuterProgram)
{
    const struct {
        const char* what;
        NvparseRecorder::Extensions extensions;
        const char* caching;
    } cases[] = {
        {"combiners listed, caching AUTO", NvparseRecorder::ALL, "AUTO"},
        {"combiners listed, caching ON", NvparseRecorder::ALL, "ON"},
        {"combiners absent, caching AUTO", NvparseRecorder::NONE, "AUTO"},
        {"combiners absent, caching ON", NvparseRecorder::NONE, "ON"},
    };
    const int frames = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NvparseRecorder recorder(c.extensions);
        recorder.marksInFeedback = true;
        SoSeparator* root = readScene(nestedScene(c.caching));
        ASSERT_NE(root, nullptr);
        processSensors();
        NvShaderView view;
        ASSERT_TRUE(view.valid());

        int replayed = 0;
        std::vector<float> expectedMarks;
        std::vector<NvCall> expectedCalls;
        for (int frame = 0; frame < frames; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            recorder.clear();
            const NvShaderView::Frame f = view.render(root);
            EXPECT_TRUE(f.errors.empty()) << "GL error " << f.errors.front();
            if (frame == 0) {
                // The lists exist from the first frame on.
                const std::uint32_t outer =
                    findShader(root, "outer")->getDisplayList(view.cacheContext());
                const std::uint32_t inner =
                    findShader(root, "inner")->getDisplayList(view.cacheContext());
                ASSERT_NE(outer, 0u);
                ASSERT_NE(inner, 0u);
                ASSERT_NE(outer, inner);
                if (c.extensions == NvparseRecorder::ALL) {
                    expectedMarks = {float(outer), enableMark, float(inner), enableMark,
                                     float(outer), disableMark};
                    expectedCalls = {callList(outer), enableCombiners, callList(inner),
                                     enableCombiners, callList(outer), disableCombiners};
                } else {
                    expectedMarks = {float(outer), float(inner), float(outer)};
                    expectedCalls = {callList(outer), callList(inner), callList(outer)};
                }
                if (c.extensions == NvparseRecorder::ALL) {
                    EXPECT_EQ(recorder.callsNamed({"glCombinerOutputNV"}).size(), 4u)
                        << "both programs compiled, two portions each";
                }
            }
            // What GL received: the same in every frame, whether traversed or replayed.
            EXPECT_EQ(f.marks, expectedMarks);
            // What the traversal did, when the shaders were traversed at all.
            const std::vector<NvCall> calls = elementCalls(recorder);
            if (calls.empty()) {
                ++replayed;
            } else {
                EXPECT_EQ(calls, expectedCalls);
            }
        }
        if (std::string(c.caching) == "ON") {
            EXPECT_GT(replayed, 0) << "a forced cache replays the shaders";
        }
        EXPECT_LT(replayed, frames) << "the first frame traverses";
        root->unref();
    }
}

TEST(SoNvShaderRender, ChangedTextCompilesOutsideRenderCaches)
{
    // A forced cache holds the shader and the text changes: the change must reach GL render
    // although the cache would replay the old program, and the compile must never happen while
    // a cache is being recorded (GL lists do not nest): no GL error in any frame.
    NvparseRecorder recorder;
    recorder.marksInFeedback = true;
    SoSeparator* root = readScene(shaderScene("ON", outerProgram));
    ASSERT_NE(root, nullptr);
    SoNvShader* shader = findShader(root, "shader");
    processSensors();
    NvShaderView view;
    ASSERT_TRUE(view.valid());
    for (int frame = 0; frame < 3; ++frame)
        view.render(root);
    const std::uint32_t list = shader->getDisplayList(view.cacheContext());
    ASSERT_NE(list, 0u);

    // Frames drawn right after the change, before the sensor fires (an offscreen snapshot),
    // already show the new program; the sensor, when the delay queue runs at last, compiles
    // nothing again.
    shader->program.setValue(innerProgram);
    recorder.clear();
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " after the change");
        if (frame == 2)
            processSensors();
        const NvShaderView::Frame f = view.render(root);
        EXPECT_TRUE(f.errors.empty()) << "GL error " << f.errors.front();
        EXPECT_EQ(f.marks, (std::vector<float>{float(list), enableMark, disableMark}));
    }
    EXPECT_EQ(shader->getDisplayList(view.cacheContext()), list) << "the list is reused";
    // The new text compiled once: stage 0 rgb reads col0 times one.
    const std::vector<NvCall> inputs = recorder.callsNamed({"glCombinerInputNV"});
    ASSERT_EQ(inputs.size(), 4u) << "one rgb portion";
    EXPECT_EQ(inputs[0].args[3], double(GL_PRIMARY_COLOR_NV));

    // A second context meets the scene's cache being recorded in its first frame (Coin builds
    // it at once for a context it has not seen): the shader waits for the next frame.
    NvShaderView second;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " in a second context");
        const NvShaderView::Frame f = second.render(root);
        EXPECT_TRUE(f.errors.empty()) << "GL error " << f.errors.front();
        const std::uint32_t secondList = shader->getDisplayList(second.cacheContext());
        if (frame == 0 && secondList == 0) {
            EXPECT_TRUE(f.marks.empty());
        } else {
            ASSERT_NE(secondList, 0u);
            EXPECT_EQ(f.marks, (std::vector<float>{float(secondList), enableMark, disableMark}));
        }
    }
    root->unref();
}

TEST(SoNvShaderRender, BadProgramPrintsAndKeepsNoList)
{
    NvparseRecorder recorder;
    recorder.marksInFeedback = true;
    SoSeparator* root = readScene(shaderScene("AUTO", badProgram));
    ASSERT_NE(root, nullptr);
    SoNvShader* shader = findShader(root, "shader");
    ASSERT_NE(shader, nullptr);
    NvShaderView view;
    ASSERT_TRUE(view.valid());
    const std::string report = "SoNvShader: Parse error!\nline 3: unknown register \"tex9\"\n";

    // Printed once, however many frames and contexts follow; no list, nothing set.
    processSensors();
    NvShaderView other;
    CaptureStdout errors(STDERR_FILENO);
    for (int frame = 0; frame < 3; ++frame) {
        for (NvShaderView* v : {&view, &other}) {
            const NvShaderView::Frame f = v->render(root);
            EXPECT_TRUE(f.errors.empty());
            EXPECT_TRUE(f.marks.empty());
        }
    }
    EXPECT_EQ(errors.stop(), report);
    EXPECT_EQ(shader->getDisplayList(view.cacheContext()), 0u);
    EXPECT_EQ(shader->getDisplayList(other.cacheContext()), 0u);
    EXPECT_TRUE(elementCalls(recorder).empty());

    // A good text gets a list and is applied.
    shader->program.setValue(outerProgram);
    processSensors();
    CaptureStdout quiet(STDERR_FILENO);
    NvShaderView::Frame f = view.render(root);
    EXPECT_EQ(quiet.stop(), "");
    const std::uint32_t list = shader->getDisplayList(view.cacheContext());
    ASSERT_NE(list, 0u);
    EXPECT_EQ(f.marks, (std::vector<float>{float(list), enableMark, disableMark}));
    bool isList = false;
    view.inContext([&] { isList = glIsList(list) == GL_TRUE; });
    EXPECT_TRUE(isList);

    // A bad text again: reported again, and the good text's list is deleted.
    shader->program.setValue(badProgram);
    processSensors();
    CaptureStdout again(STDERR_FILENO);
    f = view.render(root);
    f = view.render(root);
    EXPECT_EQ(again.stop(), report);
    EXPECT_TRUE(f.marks.empty());
    EXPECT_EQ(shader->getDisplayList(view.cacheContext()), 0u);
    view.inContext([&] { isList = glIsList(list) == GL_TRUE; });
    EXPECT_FALSE(isList);
    root->unref();
}

TEST(SoNvShaderRender, SceneReadWithoutContextCompilesAtFirstRender)
{
    // Read with no context current; the sensor fires before the first render (a viewer runs the
    // delay queue first), or never before it (a scene read and drawn at once offscreen).
    for (const bool sensorsFirst : {true, false}) {
        SCOPED_TRACE(sensorsFirst ? "sensor fired first" : "first render before the sensor");
        NvparseRecorder recorder;
        recorder.marksInFeedback = true;
        ASSERT_FALSE(anyContextCurrent()) << "the scene is to be read without a context";
        SoSeparator* root = readScene(shaderScene("AUTO", outerProgram));
        ASSERT_NE(root, nullptr);
        if (sensorsFirst)
            processSensors(); // with no context
        EXPECT_TRUE(recorder.calls().empty()) << "nothing compiled without a context";

        NvShaderView view;
        ASSERT_TRUE(view.valid());
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            if (frame == 1)
                processSensors(); // the delay queue runs at last: nothing more to compile
            const NvShaderView::Frame f = view.render(root);
            const std::uint32_t list =
                findShader(root, "shader")->getDisplayList(view.cacheContext());
            ASSERT_NE(list, 0u);
            EXPECT_EQ(f.marks, (std::vector<float>{float(list), enableMark, disableMark}));
            EXPECT_TRUE(f.errors.empty());
        }
        EXPECT_EQ(recorder.callsNamed({"glCombinerParameteriNV"}).size(), 2u)
            << "the program compiled once, at the first render";
        root->unref();
    }
}

TEST(SoNvShaderRender, IgnoredProgramSetsNothing)
{
    NvparseRecorder recorder;
    recorder.marksInFeedback = true;
    const std::string scene = "Separator { DEF shader SoNvShader { program \"" +
                              std::string(outerProgram) + "\" ~ } Cube {} }";
    SoSeparator* root = readScene(scene);
    ASSERT_NE(root, nullptr);
    SoNvShader* shader = findShader(root, "shader");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->program.isIgnored());
    processSensors();
    NvShaderView view;
    for (int frame = 0; frame < 2; ++frame) {
        const NvShaderView::Frame f = view.render(root);
        EXPECT_TRUE(f.marks.empty());
        EXPECT_TRUE(f.errors.empty());
    }
    EXPECT_TRUE(recorder.calls().empty());

    // No longer ignored: applied.
    shader->program.setIgnored(FALSE);
    processSensors();
    const NvShaderView::Frame f = view.render(root);
    const std::uint32_t list = shader->getDisplayList(view.cacheContext());
    ASSERT_NE(list, 0u);
    EXPECT_EQ(f.marks, (std::vector<float>{float(list), enableMark, disableMark}));
    root->unref();
}

TEST(SoNvShaderRender, OneListPerContextDeletedInItsOwnContext)
{
    NvparseRecorder recorder;
    recorder.marksInFeedback = true;
    SoSeparator* root = readScene(shaderScene("AUTO", outerProgram));
    ASSERT_NE(root, nullptr);
    SoNvShader* shader = findShader(root, "shader");
    processSensors();
    NvShaderView viewer, snapshot;
    ASSERT_TRUE(viewer.valid() && snapshot.valid());

    // Each context compiles and calls a list of its own.
    const NvShaderView::Frame a = viewer.render(root);
    const NvShaderView::Frame b = snapshot.render(root);
    const std::uint32_t listA = shader->getDisplayList(viewer.cacheContext());
    const std::uint32_t listB = shader->getDisplayList(snapshot.cacheContext());
    ASSERT_NE(listA, 0u);
    ASSERT_NE(listB, 0u);
    EXPECT_EQ(recorder.callsNamed({"glCombinerOutputNV"}).size(), 4u) << "compiled twice";
    EXPECT_EQ(a.marks, (std::vector<float>{float(listA), enableMark, disableMark}));
    EXPECT_EQ(b.marks, (std::vector<float>{float(listB), enableMark, disableMark}));
    const auto isListIn = [](NvShaderView& view, std::uint32_t list) {
        bool result = false;
        view.inContext([&] { result = glIsList(list) == GL_TRUE; });
        return result;
    };
    EXPECT_TRUE(isListIn(viewer, listA));
    EXPECT_TRUE(isListIn(snapshot, listB));

    // The node goes while the snapshot's context is current: nothing is deleted there and then.
    snapshot.inContext([&] { root->unref(); });
    EXPECT_TRUE(isListIn(snapshot, listB));
    EXPECT_TRUE(isListIn(viewer, listA));

    // Each list goes when its own context renders next.
    SoSeparator* empty = new SoSeparator;
    empty->ref();
    viewer.render(empty);
    EXPECT_FALSE(isListIn(viewer, listA));
    EXPECT_TRUE(isListIn(snapshot, listB));
    snapshot.render(empty);
    EXPECT_FALSE(isListIn(snapshot, listB));
    empty->unref();
}

TEST(SoNvShaderRender, ProgramsLeaveThePictureUnchangedWithoutTheExtensions)
{
    // The default table on this machine: every program is parsed and not applied.
    const std::string shapes = " LightModel { model BASE_COLOR }\n"
                               " BaseColor { rgb 1 0.5 0 }\n"
                               " Cube {}\n"
                               " Translation { translation 1.5 0 0 }\n"
                               " Sphere { radius 0.5 }\n";
    const std::string plain = "Separator {\n OrthographicCamera { position 0 0 5 height 4 }\n" +
                              shapes + "}\n";
    const std::string shaded =
        "Separator {\n OrthographicCamera { position 0 0 5 height 4 }\n"
        " SoNvShader { program \"" +
        std::string(outerProgram) +
        "\" }\n"
        " SoNvShader { program \"!!TS1.0\ntexture_2d();\ndependent_ar(tex0);\" }\n"
        " SoNvShader { program \"!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], v[COL0];\nEND\" }\n" +
        shapes + "}\n";
    SoSeparator* plainRoot = readScene(plain);
    SoSeparator* shadedRoot = readScene(shaded);
    ASSERT_NE(plainRoot, nullptr);
    ASSERT_NE(shadedRoot, nullptr);
    processSensors();
    SoGLRenderAction plainAction(SbViewportRegion(48, 48)), shadedAction(SbViewportRegion(48, 48));
    const ActionRenderResult expected = renderWithAction(plainAction, plainRoot, SbColor(0, 0, 0), 3);
    const ActionRenderResult shadedResult =
        renderWithAction(shadedAction, shadedRoot, SbColor(0, 0, 0), 3);
    EXPECT_TRUE(shadedResult.glErrors.empty()) << "first GL error " << shadedResult.glErrors.front();
    EXPECT_GT(expected.image.countDiffering(SbColor(0, 0, 0)), 100) << "the shapes are drawn";
    EXPECT_EQ(shadedResult.image.rgb, expected.image.rgb);
    plainRoot->unref();
    shadedRoot->unref();
}
