// Every line modifier traversed twice in one line chain (DEF and USE) against two separate equal
// nodes: the second use reads the set the first use published, possibly the node's own arrays,
// and must give what a second, equal node gives.  Nodes that grow the set (Bezier samples,
// subdivision), keep it or shrink it; a set that grows between the two uses; a use inside a
// separator that ends before the next use; several frames through one kept render action.
#include "CaptureStdout.h"
#include "FloatingPointTraps.h"
#include "ModifierScene.h"
#include "OffscreenGL.h"

#include "lines/SoLineHiddenLineRemover.h"
#include "lines/SoLineSubdivider.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoScale.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace modifierScene;

namespace {

// A configured modifier as a scene file writes it.
struct Modifier {
    const char* what;
    const char* scene;
    SoNode* make() const { return nodeFromText(scene); }
};

const Modifier modifiers[] = {
    {"Bezier, 4 intervals", "SoLineBezifier { modifyMethod OBJECT_BASED segments 4 }"},
    {"Bezier by screen length", "SoLineBezifier { segments 6 }"},
    {"subdivision every 5 units", "SoLineSubdivider { subdivideLength 5 }"},
    {"subdivision, no growth", "SoLineSubdivider { subdivideLength 10000 }"},
    {"sub-pixel lengths",
     "SoLinePurifier { purifyMethod ELIMINATE_SUBPIXEL_LENGTHS threshold 6 }"},
    {"zig-zags", "SoLinePurifier { purifyMethod ELIMINATE_ZIG_ZAGS }"},
    {"sharp angles", "SoLinePurifier { purifyMethod ELIMINATE_SHARP_ANGLES }"},
    {"short segments", "SoLinePurifier { purifyMethod ELIMINATE_SHORT_SEGMENTS threshold 25 }"},
    {"parameterization", "SoLineParameterization {}"},
    {"texture coordinates", "SoLineTextureCoordinateGenerator {}"},
    {"orientation", "SoLineCoordinateOrientation {}"},
    {"constant thickness", "SoLineThickener { amplitude 3 }"},
    {"thickness by depth", "SoLineThickener { thickenMethod DEPTH }"},
    {"random offsets on screen", "SoLinePerturbator {}"},
    {"random offsets in object space",
     "SoLinePerturbator { modifyMethod OBJECT_BASED amplitude 2 }"},
    {"sine wave", "SoLinePerturbator { perturbateMethod SINUS numCycles 40 amplitude 4 }"},
    {"concatenation", "SoLineConcatenator {}"},
    {"eraser", "SoLineEraser {}"},
    // Behind an upright band in front of the lines: every use cuts the lines where the bands
    // drawn so far hide them.
    {"hidden-line removal",
     "Group { Separator { Translation { translation 0 0 5 } Cube { width 20 height 400 depth 2 } }"
     " SoLineHiddenLineRemover {} }"},
};

// The incoming set: a zig-zag that ends in a hairpin, an arc, a ring, three segments that chain,
// and a short wiggle; with or without a parameterization.
LineSetSnapshot input(bool withParameterization)
{
    std::vector<std::vector<SbVec2f>> lines = {
        {{-110, -80}, {-70, -80}, {-60, -50}, {-50, -80}, {-40, -50}, {-10, -50}, {-60, -45}},
        {}, // the arc
        {{0, -100}, {30, -100}},
        {{90, -100}, {60, -90}},
        {{30, -100}, {60, -90}},
        {{100, 60}, {100.5f, 60.4f}, {101, 60}, {104, 61}},
    };
    for (int i = 0; i <= 8; ++i) {
        const double a = M_PI * i / 8;
        lines[1].emplace_back(float(50 + 40 * std::cos(a)), float(20 + 40 * std::sin(a)));
    }
    LineSetSnapshot set = polylines(lines);
    // Equal points are one coordinate, so the segments share their ends.
    std::vector<int32_t> indices;
    std::vector<SbVec3f> coords;
    auto coordinate = [&](const SbVec3f& p) {
        for (size_t i = 0; i < coords.size(); ++i)
            if (coords[i] == p)
                return int32_t(i);
        coords.push_back(p);
        return int32_t(coords.size()) - 1;
    };
    for (int32_t i : set.indices)
        indices.push_back(i < 0 ? -1 : coordinate(set.coords[size_t(i)]));
    // A ring, closed at its first coordinate as the concatenator writes one.
    const int32_t ring[] = {coordinate({-100, 40, 0}), coordinate({-60, 40, 0}),
                            coordinate({-60, 80, 0}), coordinate({-100, 80, 0})};
    indices.insert(indices.end(), {ring[0], ring[1], ring[2], ring[3], ring[0], -1});
    set.coords = coords;
    set.indices = indices;
    if (withParameterization) {
        // k / (m - 1) along every polyline, -1.0 at the ends.
        size_t start = 0;
        for (size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] != -1)
                continue;
            const size_t m = i - start;
            for (size_t k = 0; k < m; ++k)
                set.parameterization.push_back(m > 1 ? float(k) / float(m - 1) : 0.0f);
            set.parameterization.push_back(-1.0f);
            start = i + 1;
        }
    }
    return set;
}

void expectSameSet(const LineSetSnapshot& seen, const LineSetSnapshot& want,
                   const std::string& what)
{
    EXPECT_EQ(seen.traversals, want.traversals) << what;
    EXPECT_EQ(seen.coords, want.coords) << what;
    EXPECT_EQ(seen.indices, want.indices) << what;
    EXPECT_EQ(seen.parameterization, want.parameterization) << what;
    EXPECT_EQ(seen.textureCoords, want.textureCoords) << what;
    EXPECT_EQ(seen.thickness, want.thickness) << what;
    EXPECT_EQ(seen.orientation, want.orientation) << what;
}

// Renders root `frames` times through one kept GL render action, in a window of the modifier
// scene's size; after every frame calls `seen` with the frame's number.
void renderFrames(SoNode* root, int frames, const std::function<void(int)>& seen)
{
    GLSurface surface(windowSize, windowSize);
    ASSERT_TRUE(surface.valid() && surface.makeCurrent()) << "no offscreen GL context";
    const SbViewportRegion viewport(static_cast<short>(windowSize), static_cast<short>(windowSize));
    SoGLRenderAction action(viewport);
    for (int frame = 0; frame < frames; ++frame) {
        glViewport(0, 0, windowSize, windowSize);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        action.apply(root);
        trapFloatingPointFaults(); // a driver fault may have masked the traps
        seen(frame);
    }
    surface.restore();
}

// Where the uses of the modifier M stand in a scene.  Reused, every use is the one node;
// otherwise every use is a node of its own, equal to the others.
enum class Arrangement {
    CHAIN,      // source, M, scale, M, probe
    GROWN,      // source, M, scale, subdivider, M, probe: the set grows between the two uses
    THREE,      // source, M, M, scale, M, probe
    SEPARATED,  // source, M, {scale, M, probe 1}, translation, M, probe 2
};

struct ArrangementCase {
    Arrangement arrangement;
    const char* what;
};

const ArrangementCase arrangements[] = {
    {Arrangement::CHAIN, "in one chain"},
    {Arrangement::GROWN, "with a subdivider between"},
    {Arrangement::THREE, "three times"},
    {Arrangement::SEPARATED, "once inside a separator"},
};

// Builds the scene (referenced) and its probes.
SoSeparator* buildScene(Arrangement arrangement, const Modifier& modifier, bool reuse,
                        const LineSetSnapshot* source, LineSetSnapshot probes[2])
{
    SoNode* shared = reuse ? modifier.make() : nullptr;
    auto use = [&]() { return reuse ? shared : modifier.make(); };
    SoScale* scale = new SoScale;
    scale->scaleFactor = SbVec3f(2.5f, 2.0f, 1.0f);

    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(pixelCamera());
    root->addChild(newLineSetSource(source));
    root->addChild(use());
    switch (arrangement) {
    case Arrangement::CHAIN:
        root->addChild(scale);
        root->addChild(use());
        break;
    case Arrangement::GROWN: {
        root->addChild(scale);
        SoLineSubdivider* grow = new SoLineSubdivider;
        grow->subdivideLength = 7.0f;
        root->addChild(grow);
        root->addChild(use());
        break;
    }
    case Arrangement::THREE:
        root->addChild(use());
        root->addChild(scale);
        root->addChild(use());
        break;
    case Arrangement::SEPARATED: {
        SoSeparator* inner = new SoSeparator;
        inner->addChild(scale);
        inner->addChild(use());
        inner->addChild(newLineSetProbe(&probes[1]));
        root->addChild(inner);
        SoTranslation* move = new SoTranslation;
        move->translation = SbVec3f(40, -40, 0); // some lines leave the window
        root->addChild(move);
        root->addChild(use());
        break;
    }
    }
    root->addChild(newLineSetProbe(&probes[0]));
    return root;
}

} // namespace

TEST(LineModifierReuseRender, AReusedNodeGivesWhatEqualNodesGive)
{
    const int frames = 3;
    for (bool withParameterization : {false, true}) {
        const LineSetSnapshot source = input(withParameterization);
        for (const Modifier& modifier : modifiers)
            for (const ArrangementCase& a : arrangements) {
                const std::string what = std::string(modifier.what) + ", " + a.what +
                                         (withParameterization ? ", parameterized" : "");
                // What equal nodes give, and what the reused node gives, frame by frame (a
                // random sequence restarts at every frame).  The Bezier fit prints its interval
                // counts: the output is kept out of the test's log while rendering.
                LineSetSnapshot want[frames][2], got[frames][2];
                LineSetSnapshot probes[2];
                CaptureStdout quiet;
                for (bool reuse : {false, true}) {
                    probes[0] = probes[1] = LineSetSnapshot();
                    SoSeparator* root =
                        buildScene(a.arrangement, modifier, reuse, &source, probes);
                    renderFrames(root, frames, [&](int frame) {
                        (reuse ? got : want)[frame][0] = probes[0];
                        (reuse ? got : want)[frame][1] = probes[1];
                    });
                    root->unref();
                }
                quiet.stop();
                for (int frame = 0; frame < frames; ++frame) {
                    const std::string at = what + ", frame " + std::to_string(frame);
                    expectSameSet(got[frame][0], want[frame][0], at);
                    if (a.arrangement == Arrangement::SEPARATED)
                        expectSameSet(got[frame][1], want[frame][1], at + ", inside");
                }
                // The modifier changed the set, so the comparison says something.
                EXPECT_EQ(want[0][0].traversals, 1) << what;
                EXPECT_TRUE(want[0][0].coords != source.coords ||
                            want[0][0].indices != source.indices ||
                            want[0][0].parameterization != source.parameterization ||
                            !want[0][0].textureCoords.empty() || !want[0][0].thickness.empty() ||
                            want[0][0].orientation.size() > 1)
                    << what;
            }
    }
}

TEST(LineModifierReuseRender, ARemoverUsedAgainAfterASeparatorCutsItsFirstOutput)
{
    // One segment across the window, wholly visible at the first use; then a use inside a
    // separator; then a band in front of the segment's middle, and the last use, which reads the
    // first use's set again and cuts it in two.
    LineSetSnapshot source = polylines({{{-100, 0}, {100, 0}}});
    LineSetSnapshot got, want;
    for (bool reuse : {false, true}) {
        LineSetSnapshot& seen = reuse ? got : want;
        SoLineHiddenLineRemover* shared = reuse ? new SoLineHiddenLineRemover : nullptr;
        auto use = [&]() -> SoNode* { return reuse ? shared : new SoLineHiddenLineRemover; };
        SoSeparator* root = new SoSeparator;
        root->ref();
        root->addChild(pixelCamera());
        root->addChild(newLineSetSource(&source));
        root->addChild(use());
        SoSeparator* inner = new SoSeparator;
        inner->addChild(use());
        root->addChild(inner);
        SoSeparator* band = new SoSeparator;
        SoTranslation* front = new SoTranslation;
        front->translation = SbVec3f(0, 0, 5);
        band->addChild(front);
        SoCube* cube = new SoCube;
        cube->width = 20;
        cube->height = 40;
        band->addChild(cube);
        root->addChild(band);
        root->addChild(use());
        root->addChild(newLineSetProbe(&seen));
        renderFrames(root, 2, [](int) {});
        root->unref();
    }
    ASSERT_EQ(want.polylines().size(), 2u) << "the band cuts the segment";
    expectSameSet(got, want, "the remover used three times");
}
