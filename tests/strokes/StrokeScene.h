#pragma once
// Test scenes for the stroke nodes: a line set in front of an orthographic camera that maps one
// unit to one pixel (origin at the window centre, y up), followed by the nodes under test read
// from text, and an oracle for what a filled stroke covers.
#include "LineSetProbe.h"
#include "RenderHarness.h"

#include <Inventor/SbVec2f.h>

#include <initializer_list>
#include <string>
#include <vector>

class SoOrthographicCamera;
class SoSeparator;

struct StrokeScene {
    // nodes: scene text placed after the line-set source inside one separator.
    explicit StrokeScene(const std::string& nodes, int width = 64, int height = 64);
    ~StrokeScene();
    StrokeScene(const StrokeScene&) = delete;
    StrokeScene& operator=(const StrokeScene&) = delete;

    // Renders on a white background.
    RenderResult render(int frames = 1) const;
    // One polyline through the points (z = 0).
    void polyline(std::initializer_list<SbVec2f> points);
    void polyline(const std::vector<SbVec2f>& points);
    // The first node of the given type name in the scene.
    SoNode* find(const char* typeName) const;

    // The window pixel (column, row from the bottom) whose centre is nearest to a screen point,
    // and the screen point of a pixel's centre.
    void pixelOf(const SbVec2f& screen, int& column, int& row) const;
    SbVec2f centreOf(int column, int row) const;

    int width, height;
    LineSetSnapshot source;
    SoOrthographicCamera* camera = nullptr;
    SoSeparator* root = nullptr;
};

// Signed distance from p to the stroke through the points with the given radii: the union of
// the discs and of the hulls of consecutive discs (negative inside).
float strokeDistance(const SbVec2f& p, const std::vector<SbVec2f>& points,
                     const std::vector<float>& radii);

// Pixels whose darkness contradicts the stroke: ink() tells whether a pixel is inked; a pixel
// centre deeper than `margin` inside must be inked, one farther than `margin` outside must not.
struct CoverageErrors {
    int missing = 0; // inside, not inked
    int extra = 0;   // outside, inked
};
template <class Ink, class Centre>
CoverageErrors compareCoverage(int width, int height, const std::vector<SbVec2f>& points,
                               const std::vector<float>& radii, float margin, Ink ink,
                               Centre centreOf)
{
    CoverageErrors e;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const float d = strokeDistance(centreOf(column, row), points, radii);
            const bool inked = ink(column, row);
            if (d < -margin && !inked)
                ++e.missing;
            else if (d > margin && inked)
                ++e.extra;
        }
    return e;
}
