/*
 * Builds a small Coin scene for stroke tests and measures the result against a geometric oracle.
 * The constructor wraps the given node text in one separator and puts a line-set source, fed from
 * `source`, at the front of it, in view of an orthographic camera. `polyline` adds to that source
 * before `render` draws the scene through the harness. `pixelOf` and `centreOf` convert between
 * screen units and window pixels. `strokeDistance` gives the sampled signed distance that coverage
 * checks compare pixels against.
 */
#include "StrokeScene.h"

#include "LineSetSource.h"

#include <Inventor/SbName.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <cmath>

StrokeScene::StrokeScene(const std::string& nodes, int width, int height)
    : width(width), height(height)
{
    camera = new SoOrthographicCamera;
    camera->ref();
    camera->position.setValue(0, 0, 10);
    // The camera keeps its height for wide windows and its width for tall ones.
    camera->height = float(std::min(width, height));
    camera->nearDistance = 1;
    camera->farDistance = 20;
    // readScene can return null, and every later use of root checks for that.
    root = readScene("Separator { " + nodes + " }");
    // Index 0 puts the source ahead of the parsed nodes, so they see its lines.
    if (root)
        root->insertChild(newLineSetSource(&source), 0);
}

StrokeScene::~StrokeScene()
{
    if (root)
        root->unref();
    // The camera is always referenced in the constructor, so this unref is unconditional.
    camera->unref();
}

RenderResult StrokeScene::render(int frames) const
{
    return renderScene(root, width, height, camera, SbColor(1, 1, 1), frames);
}

void StrokeScene::polyline(std::initializer_list<SbVec2f> points)
{
    polyline(std::vector<SbVec2f>(points));
}

void StrokeScene::polyline(const std::vector<SbVec2f>& points)
{
    for (const SbVec2f& p : points) {
        // Each point's index is its position in the shared coordinate array. Two calls of two
        // points each give indices 0 1 -1 2 3 -1.
        source.indices.push_back(int32_t(source.coords.size()));
        source.coords.emplace_back(p[0], p[1], 0.0f);
    }
    // The -1 ends this polyline, so the next call starts a separate one.
    source.indices.push_back(-1);
}

SoNode* StrokeScene::find(const char* typeName) const
{
    SoSearchAction search;
    search.setType(SoType::fromName(SbName(typeName)));
    search.apply(root);
    // No match leaves the path null, and null is returned.
    return search.getPath() ? search.getPath()->getTail() : nullptr;
}

void StrokeScene::pixelOf(const SbVec2f& screen, int& column, int& row) const
{
    // Half the window size moves the origin to the corner. With width 64, x = 0 gives column 32
    // and x = -32 gives column 0. floor keeps negative points from rounding toward column 0.
    column = int(std::floor(screen[0] + 0.5f * float(width)));
    row = int(std::floor(screen[1] + 0.5f * float(height)));
}

SbVec2f StrokeScene::centreOf(int column, int row) const
{
    // This undoes pixelOf at the pixel centre: column 32 of 64 maps to x = 0.5.
    return SbVec2f(float(column) + 0.5f - 0.5f * float(width),
                   float(row) + 0.5f - 0.5f * float(height));
}

float strokeDistance(const SbVec2f& p, const std::vector<SbVec2f>& points,
                     const std::vector<float>& radii)
{
    // With no points this large value is returned unchanged.
    float best = 1e30f;
    // radii needs at least as many entries as points.
    for (std::size_t i = 0; i < points.size(); ++i) {
        best = std::min(best, (p - points[i]).length() - radii[i]);
        // The last disc has no successor to interpolate toward.
        if (i + 1 == points.size())
            break;
        // The hull of two discs is the union of the discs between them.
        const int steps = 400;
        // k runs from 1 to 399, because the discs at both ends are already counted above. The
        // result is therefore the distance to 399 interpolated discs, not to the exact hull.
        for (int k = 1; k < steps; ++k) {
            const float t = float(k) / float(steps);
            const SbVec2f c = points[i] + (points[i + 1] - points[i]) * t;
            const float r = radii[i] + (radii[i + 1] - radii[i]) * t;
            best = std::min(best, (p - c).length() - r);
        }
    }
    return best;
}
