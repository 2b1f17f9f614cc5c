// The concatenator on known index lists, on bad ones, and on the silhouettes of a cube.
#include "CaptureStdout.h"
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"
#include "SilhouetteRig.h"

#include "lines/SoLineConcatenator.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Polylines written as letters, one coordinate per letter ('a' is 0), separated by '|'.
std::vector<int32_t> indicesOf(const std::string& lines)
{
    std::vector<int32_t> result;
    for (char c : lines) {
        if (c == '|') {
            result.push_back(-1);
        } else if (c != ' ') {
            result.push_back(c - 'a');
        }
    }
    if (!lines.empty())
        result.push_back(-1);
    return result;
}

std::string lettersOf(const std::vector<int32_t>& indices)
{
    std::string result;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] == -1) {
            if (i + 1 < indices.size())
                result += '|';
        } else {
            result += char('a' + indices[i]);
        }
    }
    return result;
}

// One coordinate per letter of the alphabet.
std::vector<SbVec3f> alphabet()
{
    std::vector<SbVec3f> coords;
    for (int i = 0; i < 26; ++i)
        coords.emplace_back(float(i), float(i % 5), 0.0f);
    return coords;
}

// Source, concatenator and probe; renders once (and runs a callback traversal when asked).
LineSetSnapshot concatenate(const LineSetSnapshot& input, LineSetSnapshot* viaCallback = nullptr)
{
    LineSetSnapshot seen;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(newLineSetSource(&input));
    root->addChild(new SoLineConcatenator);
    root->addChild(newLineSetProbe(&seen));
    renderScene(root, 8, 8);
    if (viaCallback) {
        viaCallback->recordCallbacks = true;
        root->replaceChild(2, newLineSetProbe(viaCallback));
        SoCallbackAction callback;
        callback.apply(root);
    }
    root->unref();
    EXPECT_EQ(seen.traversals, 1);
    return seen;
}

LineSetSnapshot lettered(const std::string& lines)
{
    LineSetSnapshot input;
    input.coords = alphabet();
    input.indices = indicesOf(lines);
    return input;
}

} // namespace

TEST(SoLineConcatenatorRender, JoinsSegmentsIntoChains)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ab|bc|cd|da", "bcdab"},             // a ring closes on its start
        {"ab|ab", "bab"},                     // one segment listed twice
        {"xa|xb|xc", "xa|xb|xc"},             // three segments at x: no join through it
        {"ab|bc|bd|ce", "ab|bce|bd"},         // b is met by three segments, c by two
        {"ab|bc", "abc"},                     // extended forward ...
        {"bc|ab", "abc"},                     // ... and backward from the first listed one
        {"ab|cd|ac|be|ef", "dcabef"},         // a chain grown both ways from a-b
        {"cd|ac|ab|be|ef", "febacd"},         // the same chain grown from c-d
        {"ab|bcd|de", "ab|bcd|de"},           // a longer polyline joins nothing
        {"abcd|de|ef", "abcd|def"},           // even where it shares an end
        {"a|ab|bc", "a|abc"},                 // one vertex: copied, and a dead end at a
        {"ab|cd|ef", "ab|cd|ef"},             // nothing shared
    };
    for (const auto& c : cases) {
        const LineSetSnapshot seen = concatenate(lettered(c.in));
        EXPECT_EQ(lettersOf(seen.indices), c.out) << c.in;
        EXPECT_EQ(seen.coords, alphabet()) << c.in; // coordinates are left as they were
    }
}

TEST(SoLineConcatenatorRender, ShortListsPassAndOtherElementsStay)
{
    // Fewer than 3 entries: the incoming list stays in force, even one not ended by -1.
    LineSetSnapshot input;
    input.coords = alphabet();
    input.indices = {1, 0};
    EXPECT_EQ(concatenate(input).indices, (std::vector<int32_t>{1, 0}));

    // Thickness and parameterization describe the incoming list and are not touched.
    input = lettered("ab|bc");
    input.thickness = {1, 2, 3, 4};
    input.parameterization = {0, 1, -1, 0, 1, -1};
    LineSetSnapshot viaCallback;
    const LineSetSnapshot seen = concatenate(input, &viaCallback);
    EXPECT_EQ(lettersOf(seen.indices), "abc");
    EXPECT_EQ(seen.thickness, input.thickness);
    EXPECT_EQ(seen.parameterization, input.parameterization);
    // A callback traversal gives the same result.
    EXPECT_EQ(viaCallback.traversals, 1);
    EXPECT_EQ(viaCallback.indices, seen.indices);
}

TEST(SoLineConcatenatorRender, IndicesOutsideTheCoordinatesAreDroppedWithTheirSegments)
{
    const struct {
        std::vector<int32_t> in;
        const char* out;
        const char* message;
    } cases[] = {
        // A bad entry takes its segment along; the rest still joins.
        {{0, 1, -1, 1, 26, -1, 1, 2, -1}, "abc",
         "SoLineConcatenator::doAction: 1 index outside the 26 coordinates dropped with its "
         "segments\n"},
        // Inside a longer polyline it splits it; a huge entry sizes nothing.
        {{0, 1, 2000000000, 3, 4, -1, -7, 5, -1, 4, 5, -1}, "ab|def",
         "SoLineConcatenator::doAction: 2 indices outside the 26 coordinates dropped with their "
         "segments\n"},
        // Empty polylines and an unended last one are mended quietly.
        {{-1, 0, 1, -1, -1, 1, 2}, "abc", ""},
    };
    for (const auto& c : cases) {
        LineSetSnapshot input;
        input.coords = alphabet();
        input.indices = c.in;
        CaptureStdout capture;
        const LineSetSnapshot seen = concatenate(input);
        EXPECT_EQ(capture.stop(), c.message);
        EXPECT_EQ(lettersOf(seen.indices), c.out);
        ASSERT_FALSE(seen.indices.empty());
        EXPECT_EQ(seen.indices.back(), -1);
    }
}

TEST(SoLineConcatenatorRender, CubeSilhouetteBecomesOneClosedPolyline)
{
    SilhouetteRig rig(TriangleModel::cube().inventorText(), "displaySharpEdges FALSE");
    ASSERT_TRUE(rig.valid());
    rig.pipeline()->insertChild(new SoLineConcatenator, rig.pipeline()->getNumChildren() - 1);
    rig.lookOrthographic(SbVec3f(-5, -4, -3));
    const LineSetSnapshot& seen = rig.render();
    const auto lines = seen.polylines();
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<int32_t>& ring = lines[0];
    ASSERT_EQ(ring.size(), 7u);
    EXPECT_EQ(ring.front(), ring.back());
    // Six different corners, none of them the two that face the eye or away from it.
    std::set<int32_t> corners(ring.begin(), ring.end());
    EXPECT_EQ(corners.size(), 6u);
    const std::vector<SbVec3f> cube = TriangleModel::cube().points;
    for (int32_t i : corners) {
        ASSERT_LT(size_t(i), seen.coords.size());
        EXPECT_NE(seen.coords[i], cube[0]);
        EXPECT_NE(seen.coords[i], cube[6]);
    }
    // Neighbours on the ring are cube edges: they differ in one axis.
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const SbVec3f d = seen.coords[ring[i + 1]] - seen.coords[ring[i]];
        int axes = 0;
        for (int k = 0; k < 3; ++k)
            axes += d[k] != 0.0f;
        EXPECT_EQ(axes, 1);
    }
}
