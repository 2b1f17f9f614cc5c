#pragma once
// The scene of the reshaping line modifiers' tests: an orthographic camera that maps one unit to
// one pixel (two screen units) of a square window centred on the origin, a line set source, the
// nodes under test and a probe.
#include "LineSetProbe.h"
#include "LineSetSource.h"
#include "RenderHarness.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace modifierScene {

const int windowSize = 256;

// Looks down -z at the origin; one unit is one pixel of the window.
inline SoOrthographicCamera* pixelCamera(int size = windowSize)
{
    SoOrthographicCamera* camera = new SoOrthographicCamera;
    camera->position = SbVec3f(0, 0, 10);
    camera->height = float(size);
    camera->nearDistance = 1;
    camera->farDistance = 20;
    return camera;
}

// A new node (reference count zero) read from a scene text of one node, such as
// "SoLineBezifier { segments 4 }"; an empty separator, with a test failure, when it does not read.
inline SoNode* nodeFromText(const char* text)
{
    SoInput in;
    in.setBuffer(text, std::strlen(text));
    SoSeparator* read = SoDB::readAll(&in);
    EXPECT_TRUE(read && read->getNumChildren() == 1) << text;
    if (read)
        read->ref();
    if (!read || read->getNumChildren() != 1) {
        if (read)
            read->unref();
        return new SoSeparator;
    }
    SoNode* node = read->getChild(0);
    node->ref();
    read->unref();
    node->unrefNoDelete();
    return node;
}

// Polylines of pixel positions, each vertex its own coordinate in order.
inline LineSetSnapshot polylines(const std::vector<std::vector<SbVec2f>>& lines)
{
    LineSetSnapshot set;
    for (const auto& line : lines) {
        for (const SbVec2f& p : line) {
            set.indices.push_back(int32_t(set.coords.size()));
            set.coords.emplace_back(p[0], p[1], 0.0f);
        }
        set.indices.push_back(-1);
    }
    return set;
}

// The screen position (in screen units) of a point in pixels.
inline SbVec2f screenOf(const SbVec3f& p)
{
    return SbVec2f(2 * p[0], 2 * p[1]);
}

// Camera, source, the nodes (taken over) and a probe; one render traversal.  Returns what the
// probe saw.
inline LineSetSnapshot runNodes(const LineSetSnapshot& input, const std::vector<SoNode*>& nodes,
                                int size = windowSize)
{
    LineSetSnapshot seen;
    SoSeparator* root = new SoSeparator;
    root->ref();
    root->addChild(pixelCamera(size));
    root->addChild(newLineSetSource(&input));
    for (SoNode* node : nodes)
        root->addChild(node);
    root->addChild(newLineSetProbe(&seen));
    renderScene(root, size, size);
    root->unref();
    EXPECT_EQ(seen.traversals, 1);
    return seen;
}

} // namespace modifierScene
