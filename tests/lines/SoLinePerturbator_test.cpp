// The perturbator on polylines given in pixels (one unit is one pixel, two screen units): random
// offsets that keep every polyline's ends and repeat in every traversal and process, the sine
// wave across the line, and the modes and values that pass the set through.
#include "CaptureStdout.h"
#include "ModifierScene.h"

#include "lines/SoLinePerturbator.h"
#include "lines/SoLineShape.h"
#include "lines/SoLineSubdivider.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace modifierScene;

namespace {

using Coords = std::vector<SbVec3f>;

SoLinePerturbator* perturbator(int method, float amplitude,
                               int modify = SoLinePerturbator::PIXEL_BASED, bool fixedEnds = true,
                               float cycles = 1.0f)
{
    SoLinePerturbator* node = new SoLinePerturbator;
    node->perturbateMethod = method;
    node->amplitude = amplitude;
    node->modifyMethod = modify;
    node->fixedEndPoints = fixedEnds;
    node->numCycles = cycles;
    return node;
}

// A set as silhouette extraction leaves one: coordinate 0 is the unused default point, then
// three polylines, the third starting where the first ends.
LineSetSnapshot silhouetteLike()
{
    LineSetSnapshot set;
    set.coords = {{0, 0, 0},   {-50, 0, 0}, {-25, 10, 0}, {0, 0, 0},
                  {10, 40, 0}, {40, 40, 0}, {20, -20, 0}, {40, -40, 0}};
    set.indices = {1, 2, 3, -1, 4, 5, -1, 3, 6, 7, -1};
    return set;
}
const std::set<int32_t> polylineEnds = {1, 3, 4, 5, 7};

// The coordinates after a callback traversal of camera, source and node (no GL involved).
Coords perturbedInCallback(const LineSetSnapshot& input, SoLinePerturbator* node)
{
    LineSetSnapshot seen;
    seen.recordCallbacks = true;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(pixelCamera());
    root->addChild(newLineSetSource(&input));
    root->addChild(node);
    root->addChild(newLineSetProbe(&seen));
    SoCallbackAction callback(SbViewportRegion(windowSize, windowSize));
    callback.apply(root);
    root->unref();
    return seen.coords;
}

// The same computed in a child process, handed back through a pipe.
Coords perturbedInChild(const LineSetSnapshot& input, SoLinePerturbator* node)
{
    node->ref();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const Coords coords = perturbedInCallback(input, node);
        const char* bytes = reinterpret_cast<const char*>(coords.data());
        size_t left = coords.size() * sizeof(SbVec3f);
        while (left > 0) {
            const ssize_t n = write(pipeEnds[1], bytes, left);
            if (n <= 0)
                _exit(1);
            bytes += n;
            left -= size_t(n);
        }
        _exit(0); // no destructors: the parent owns the scene database and the display
    }
    close(pipeEnds[1]);
    std::vector<char> bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    node->unref();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Coords coords(bytes.size() / sizeof(SbVec3f));
    std::copy(bytes.begin(), bytes.begin() + long(coords.size() * sizeof(SbVec3f)),
              reinterpret_cast<char*>(coords.data()));
    return coords;
}

bool allFinite(const Coords& coords)
{
    for (const SbVec3f& p : coords)
        for (int a = 0; a < 3; ++a)
            if (!std::isfinite(p[a]))
                return false;
    return true;
}

} // namespace

TEST(SoLinePerturbatorRender, RandomKeepsPolylineEndsAndStaysWithinAmplitude)
{
    const LineSetSnapshot input = silhouetteLike();
    const float amplitude = 6.0f;
    for (const int modify :
         {int(SoLinePerturbator::PIXEL_BASED), int(SoLinePerturbator::OBJECT_BASED)}) {
        const bool onScreen = modify == SoLinePerturbator::PIXEL_BASED;
        const LineSetSnapshot kept =
            runNodes(input, {perturbator(SoLinePerturbator::RANDOM, amplitude, modify)});
        const LineSetSnapshot free =
            runNodes(input, {perturbator(SoLinePerturbator::RANDOM, amplitude, modify, false)});
        ASSERT_EQ(kept.coords.size(), input.coords.size());
        ASSERT_EQ(free.coords.size(), input.coords.size());
        EXPECT_EQ(kept.indices, input.indices);
        for (size_t c = 0; c < input.coords.size(); ++c) {
            const SbVec3f moved = free.coords[c] - input.coords[c];
            // Per axis within the amplitude: screen units (two per pixel) or object units.
            const float scale = onScreen ? 2.0f : 1.0f;
            for (int a = 0; a < 3; ++a)
                EXPECT_LE(std::fabs(moved[a] * scale), amplitude * 1.0001f) << modify << " " << c;
            EXPECT_GT(moved.length(), 0.0f) << modify << " " << c;
            if (onScreen) {
                EXPECT_NEAR(moved[2], 0.0f, 1e-4) << c; // across the screen at the same depth
            }
            // Ends stay; every other coordinate (the unused one too) moves as it would anyway.
            if (polylineEnds.count(int32_t(c))) {
                EXPECT_EQ(kept.coords[c], input.coords[c]) << modify << " " << c;
            } else {
                EXPECT_EQ(kept.coords[c], free.coords[c]) << modify << " " << c;
            }
        }
    }
}

TEST(SoLinePerturbatorRender, RandomOffsetsRepeatInEveryTraversalAndProcess)
{
    const LineSetSnapshot input = silhouetteLike();
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(pixelCamera());
    root->addChild(newLineSetSource(&input));
    root->addChild(perturbator(SoLinePerturbator::RANDOM, 6.0f));
    LineSetSnapshot seen;
    root->addChild(newLineSetProbe(&seen));
    renderScene(root, windowSize, windowSize);
    const Coords first = seen.coords;
    std::srand(unsigned(getpid()));
    for (int i = 0; i < 100; ++i)
        (void)std::rand(); // other users of the C library's generator change nothing
    renderScene(root, windowSize, windowSize);
    root->unref();
    ASSERT_EQ(seen.traversals, 2);
    ASSERT_NE(first, input.coords);
    EXPECT_EQ(seen.coords, first);
    // A callback traversal, a fresh node and another process give the same offsets.
    EXPECT_EQ(perturbedInCallback(input, perturbator(SoLinePerturbator::RANDOM, 6.0f)), first);
    EXPECT_EQ(perturbedInChild(input, perturbator(SoLinePerturbator::RANDOM, 6.0f)), first);
}

TEST(SoLinePerturbatorRender, SineWaveRunsAcrossTheLine)
{
    // A vertex a quarter wavelength along the line moves by the amplitude across it: 10 screen
    // units along, 4 across (2 pixels), in whichever direction the line runs.
    const struct {
        std::vector<SbVec2f> line;
        SbVec2f moved; // pixels
    } quarter[] = {
        {{{0, 0}, {5, 0}, {20, 0}}, {0, 2}},
        {{{0, 0}, {0, 5}, {0, 20}}, {-2, 0}},
        {{{0, 0}, {3, 4}, {12, 16}}, {-1.6f, 1.2f}},
    };
    for (const auto& c : quarter) {
        const LineSetSnapshot input = polylines({c.line});
        const LineSetSnapshot seen = runNodes(
            input,
            {perturbator(SoLinePerturbator::SINUS, 4, SoLinePerturbator::PIXEL_BASED, false, 40)});
        ASSERT_EQ(seen.coords.size(), 3u);
        EXPECT_EQ(seen.coords[0], input.coords[0]);
        EXPECT_EQ(seen.coords[2], input.coords[2]);
        const SbVec3f moved = seen.coords[1] - input.coords[1];
        EXPECT_NEAR(moved[0], c.moved[0], 1e-3);
        EXPECT_NEAR(moved[1], c.moved[1], 1e-3);
    }

    // A horizontal line of 101 vertices a pixel apart waves up and down by amplitude / 2 pixels
    // (crests every 8 pixels).
    std::vector<SbVec2f> line;
    for (int x = -50; x <= 50; ++x)
        line.emplace_back(float(x), 0.0f);
    const LineSetSnapshot input = polylines({line, {{0, 40}, {10, 40}, {20, 40}}});
    const LineSetSnapshot seen = runNodes(
        input,
        {perturbator(SoLinePerturbator::SINUS, 4, SoLinePerturbator::PIXEL_BASED, true, 16)});
    ASSERT_EQ(seen.coords.size(), input.coords.size());
    float highest = 0;
    for (size_t c = 0; c < input.coords.size(); ++c) {
        EXPECT_NEAR(seen.coords[c][0], input.coords[c][0], 1e-4) << c;
        highest = std::max(highest, std::fabs(seen.coords[c][1] - input.coords[c][1]));
    }
    EXPECT_GT(highest, 1.95f);
    EXPECT_LE(highest, 2.0001f);
    for (const size_t end : {size_t(0), size_t(100), size_t(101), size_t(103)})
        EXPECT_EQ(seen.coords[end], input.coords[end]) << end;
}

TEST(SoLinePerturbatorRender, DrawnWaveIsVisibleAndSteady)
{
    // A subdivided horizontal line waving 10 pixels up and down, drawn three frames running.
    LineSetSnapshot input = polylines({{{-100, 0}, {100, 0}}});
    input.invalidateCaches = false;
    auto drawn = [&](int method) {
        SoSeparator* root = new SoSeparator;
        root->ref();
        root->addChild(pixelCamera());
        root->addChild(newLineSetSource(&input));
        SoLineSubdivider* subdivider = new SoLineSubdivider;
        subdivider->subdivideLength = 2;
        root->addChild(subdivider);
        root->addChild(perturbator(method, 20, SoLinePerturbator::PIXEL_BASED, true, 160));
        root->addChild(new SoLineShape);
        RenderView view(windowSize, windowSize);
        std::vector<RenderResult> frames;
        for (int i = 0; i < 3; ++i)
            frames.push_back(view.render(root));
        root->unref();
        return frames;
    };
    auto inkInRow = [](const RenderResult& r, int y) {
        int n = 0;
        for (int x = 0; x < r.width; ++x)
            n += r.color(x, y)[0] > 0.3f;
        return n;
    };
    const std::vector<RenderResult> wave = drawn(SoLinePerturbator::SINUS);
    ASSERT_EQ(wave[0].width, windowSize);
    const int middle = windowSize / 2;
    EXPECT_GT(inkInRow(wave[0], middle + 9), 0);  // crests
    EXPECT_GT(inkInRow(wave[0], middle - 10), 0); // troughs
    EXPECT_EQ(inkInRow(wave[0], middle + 11), 0);
    EXPECT_EQ(inkInRow(wave[0], middle - 12), 0);
    // Random offsets stay put from frame to frame: no shimmer.
    const std::vector<RenderResult> shaken = drawn(SoLinePerturbator::RANDOM);
    for (const auto* frames : {&wave, &shaken})
        for (size_t i = 1; i < frames->size(); ++i)
            EXPECT_EQ((*frames)[i].rgb, (*frames)[0].rgb) << i;
    EXPECT_NE(shaken[0].rgb, wave[0].rgb);
}

TEST(SoLinePerturbatorRender, PassesThroughWhenThereIsNothingToCompute)
{
    const LineSetSnapshot input = polylines({{{0, 0}, {10, 0}, {20, 5}, {30, 0}}});
    const struct {
        const char* what;
        int method;
        float cycles;
        std::string printed;
    } cases[] = {
        {"numCycles 0", SoLinePerturbator::SINUS, 0,
         "SoLinePerturbator::doAction: numCycles 0 is not positive: the line set passes "
         "unchanged\n"},
        {"numCycles -2", SoLinePerturbator::SINUS, -2,
         "SoLinePerturbator::doAction: numCycles -2 is not positive: the line set passes "
         "unchanged\n"},
        {"COSINUS", SoLinePerturbator::COSINUS, 1, ""},
        {"unknown method", 7, 1, ""},
    };
    for (const auto& c : cases) {
        CaptureStdout capture;
        const LineSetSnapshot seen = runNodes(
            input, {perturbator(c.method, 4, SoLinePerturbator::PIXEL_BASED, true, c.cycles)});
        EXPECT_EQ(capture.stop(), c.printed) << c.what;
        EXPECT_TRUE(allFinite(seen.coords)) << c.what;
        EXPECT_EQ(seen.coords, input.coords) << c.what;
    }
    // Too little to work on, and entries outside the coordinates, which are never read.
    LineSetSnapshot little = input;
    little.indices = {0, 1};
    EXPECT_EQ(runNodes(little, {perturbator(SoLinePerturbator::RANDOM, 4)}).coords, input.coords);
    LineSetSnapshot outside = input;
    outside.indices = {0, 1, 9, 2, 3, -1};
    CaptureStdout capture;
    const LineSetSnapshot seen = runNodes(outside, {perturbator(SoLinePerturbator::RANDOM, 4)});
    EXPECT_EQ(capture.stop(),
              "SoLinePerturbator::doAction: 1 index outside the 4 coordinates not read\n");
    EXPECT_EQ(seen.indices, outside.indices);
    for (const size_t c : {0, 1, 2, 3}) // every piece's ends stay
        EXPECT_EQ(seen.coords[c], input.coords[c]) << c;
}
