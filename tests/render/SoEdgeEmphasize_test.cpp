// The edge emphasis node on a cube turned 30 degrees about x and y (50 pixels per unit): the
// lines lie along the projected silhouette hexagon, none along the front faces' inner edges;
// they keep a diffuse colour or line width the state overrides, are not textured, and the GL
// state after the node is what it would be without it.
#include "OutlineScene.h"
#include "RenderHarness.h"

#include "render/SoEdgeEmphasize.h"

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoRotation.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTranslation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace outline_scene;

namespace {

const float halfSide = 0.7f; // a cube of side 1.4: 70 pixels

// Used by both the scene's rotation node and projectedCorners, so the expected silhouette matches
// the drawn cube.
SbRotation cubeTurn()
{
    return SbRotation(SbVec3f(1, 0, 0), float(M_PI / 6)) *
           SbRotation(SbVec3f(0, 1, 0), float(M_PI / 6));
}

// The cube's corners in window pixels (x, y) with their depth towards the viewer (z).
std::array<SbVec3f, 8> projectedCorners()
{
    std::array<SbVec3f, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the sign of x, y and z, so corner i shares a cube edge with
        // i ^ 1, i ^ 2 and i ^ 4.
        const SbVec3f corner((i & 1) ? halfSide : -halfSide, (i & 2) ? halfSide : -halfSide,
                             (i & 4) ? halfSide : -halfSide);
        SbVec3f turned;
        cubeTurn().multVec(corner, turned);
        // x and y are scaled by pixelsPerUnit about viewCentre, while z stays in scene units and
        // is used only to rank depth.
        corners[i].setValue(viewCentre + pixelsPerUnit * turned[0],
                            viewCentre + pixelsPerUnit * turned[1], turned[2]);
    }
    return corners;
}

// The convex hull of the projected corners, counter-clockwise: the silhouette hexagon.
std::vector<SbVec2f> silhouette()
{
    std::vector<SbVec2f> points;
    for (const SbVec3f& c : projectedCorners())
        points.emplace_back(c[0], c[1]);
    // Monotone chain hull: the points are sorted by x then y, a lower chain is built left to
    // right, then an upper chain right to left.
    std::sort(points.begin(), points.end(), [](const SbVec2f& a, const SbVec2f& b) {
        return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]);
    });
    auto cross = [](const SbVec2f& o, const SbVec2f& a, const SbVec2f& b) {
        // Positive when o, a, b turn counter-clockwise, zero when they are collinear.
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    // 2n slots are enough for both chains together, including the start point repeated at the end.
    std::vector<SbVec2f> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Any turn that is not strictly counter-clockwise, collinear included, drops the last
        // point, so only true corners remain.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // t = k + 1 marks where the lower chain ends, so the upper pass never pops into it. i counts
    // down to 1 and reads points[i − 1], so the unsigned index never goes below 0.
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    // The last point pushed repeats the first, and dropping it leaves each corner once. Two of the
    // eight cube corners project inside, which leaves the six-sided outline.
    hull.resize(k - 1);
    return hull;
}

float segmentDistance(const SbVec2f& p, const SbVec2f& a, const SbVec2f& b)
{
    const SbVec2f ab = b - a;
    // t is p's projection on ab, clamped to [0, 1], so beyond an end the distance is to that
    // endpoint. For example, p = (3, 1), a = (0, 0), b = (2, 0) gives t = 1.5, clamped to 1, so
    // the distance is √2.
    const float t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0f, 1.0f);
    return (a + ab * t - p).length();
}

// The distance of p from the hexagon's boundary, negative inside.
float signedDistance(const SbVec2f& p, const std::vector<SbVec2f>& hull)
{
    float distance = 1e9f;
    bool inside = true;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const SbVec2f& a = hull[i];
        const SbVec2f& b = hull[(i + 1) % hull.size()];
        distance = std::min(distance, segmentDistance(p, a, b));
        const SbVec2f ab = b - a;
        // On a counter-clockwise hull an inside point lies strictly left of every edge. A point
        // exactly on an edge fails the strict test and gets distance 0.
        inside = inside && ab[0] * (p[1] - a[1]) - ab[1] * (p[0] - a[0]) > 0;
    }
    return inside ? -distance : distance;
}

// The share of points along the hexagon's edges, one per pixel, that have a pixel accepted by
// `hit` within 1.5 pixels.
template <class Hit>
float boundaryCoverage(const std::vector<SbVec2f>& hull, Hit hit)
{
    int samples = 0, covered = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const SbVec2f& a = hull[i];
        const SbVec2f& b = hull[(i + 1) % hull.size()];
        // One sample per whole pixel of edge length, each taken at the middle of its step.
        const int steps = int((b - a).length());
        for (int s = 0; s < steps; ++s) {
            const SbVec2f p = a + (b - a) * ((s + 0.5f) / steps);
            ++samples;
            bool found = false;
            // A 5×5 block around the sample is scanned, accepting only pixels whose centres lie
            // within 1.5 pixels. The search stops at the first pixel hit accepts.
            for (int y = int(p[1]) - 2; y <= int(p[1]) + 2 && !found; ++y)
                for (int x = int(p[0]) - 2; x <= int(p[0]) + 2 && !found; ++x)
                    found = (SbVec2f(x + 0.5f, y + 0.5f) - p).length() <= 1.5f && hit(x, y);
            covered += found;
        }
    }
    // With no samples the coverage is 0, not a division by zero.
    return samples ? float(covered) / samples : 0.0f;
}

// camera, [above], emphasize { [inside], unlit grey, turned cube }.
struct CubeScene {
    // above comes before the emphasize node, so state it sets, such as overrides, is in force
    // there. inside goes under the node ahead of the cube.
    explicit CubeScene(SoNode* above = nullptr, SoNode* inside = nullptr)
    {
        root = new SoSeparator;
        // The root is referenced once here and released in the destructor; every other node is
        // owned through it.
        root->ref();
        root->addChild(camera());
        if (above)
            root->addChild(above);
        emphasize = new SoEdgeEmphasize;
        root->addChild(emphasize);
        if (inside)
            emphasize->addChild(inside);
        emphasize->addChild(cube());
    }
    ~CubeScene() { root->unref(); }

    // Also used on its own, without the emphasize node, to render reference pictures.
    static SoGroup* cube()
    {
        SoGroup* group = new SoGroup;
        SoLightModel* unlit = new SoLightModel;
        // The cube is drawn unlit in grey 0.6, so it differs from both the white background and
        // the dark lines.
        unlit->model = SoLightModel::BASE_COLOR;
        group->addChild(unlit);
        SoBaseColor* grey = new SoBaseColor;
        grey->rgb.setValue(0.6f, 0.6f, 0.6f);
        group->addChild(grey);
        SoRotation* turn = new SoRotation;
        turn->rotation = cubeTurn();
        group->addChild(turn);
        SoCube* box = new SoCube;
        box->width = box->height = box->depth = 2 * halfSide;
        group->addChild(box);
        return group;
    }

    SoSeparator* root;
    SoEdgeEmphasize* emphasize;
};

TEST(SoEdgeEmphasizeRender, LinesLieAlongTheSilhouetteAndNotOnInnerEdges)
{
    CubeScene scene;
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    ASSERT_TRUE(view.valid());
    const RenderResult frame = view.render(scene.root);
    const std::vector<SbVec2f> hull = silhouette();
    // The turned cube projects to a hexagon.
    ASSERT_EQ(hull.size(), 6u);

    // Every dark pixel near the hexagon's boundary; the boundary lined all along.
    const std::vector<SbVec2f> dark = darkPixels(frame);
    ASSERT_FALSE(dark.empty());
    int far = 0;
    for (const SbVec2f& p : dark)
        far += std::fabs(signedDistance(p, hull)) > 2.0f;
    EXPECT_EQ(far, 0) << "of " << dark.size() << " dark pixels";
    EXPECT_GE(boundaryCoverage(hull, [&](int x, int y) { return isDark(frame, x, y); }),
              0.95f);

    // The front corner's three edges run over the inside: nothing dark along their middles.
    const std::array<SbVec3f, 8> corners = projectedCorners();
    int front = 0;
    // The front corner is the one with the greatest depth towards the viewer.
    for (int i = 1; i < 8; ++i)
        if (corners[i][2] > corners[front][2])
            front = i;
    // Flipping one bit gives each of the front corner's three neighbours. The edges to them
    // project across the faces, not onto the outline.
    for (int bit : {1, 2, 4}) {
        const SbVec2f a(corners[front][0], corners[front][1]);
        const SbVec2f b(corners[front ^ bit][0], corners[front ^ bit][1]);
        int onEdge = 0;
        for (const SbVec2f& p : dark) {
            const SbVec2f ab = b - a;
            const float t = (p - a).dot(ab) / ab.dot(ab);
            // Only the middle 60 % of each edge is checked, since the edge's outer end meets the
            // silhouette, where lines are expected.
            onEdge += t > 0.2f && t < 0.8f && segmentDistance(p, a, b) < 1.5f;
        }
        EXPECT_EQ(onEdge, 0) << "inner edge to corner " << (front ^ bit);
    }
}

TEST(SoEdgeEmphasizeRender, WidthZeroOrNoChildrenDrawsOnlyTheChildren)
{
    RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
    CubeScene scene;
    scene.emphasize->outlineWidth = 0.0f;
    SoSeparator* plain = new SoSeparator;
    plain->ref();
    plain->addChild(camera());
    plain->addChild(CubeScene::cube());
    const RenderResult reference = view.render(plain);
    // With width 0 the picture must match the plain cube pixel for pixel.
    EXPECT_EQ(view.render(scene.root).rgb, reference.rgb);
    // The plain cube has no dark pixels, so any dark pixel in other pictures comes from lines.
    EXPECT_TRUE(darkPixels(reference).empty());
    plain->unref();

    SoSeparator* empty = new SoSeparator;
    empty->ref();
    empty->addChild(camera());
    empty->addChild(new SoEdgeEmphasize);
    // An emphasize node with no children must leave only the white background.
    EXPECT_EQ(view.render(empty).countDiffering(SbColor(1, 1, 1), 0.01f), 0);
    empty->unref();
}

TEST(SoEdgeEmphasizeRender, LinesKeepWhatTheStateOverridesAndAreNotTextured)
{
    const std::vector<SbVec2f> hull = silhouette();
    auto redAt = [](const RenderResult& frame, int x, int y) {
        // Red here means a red channel above 200 with green and blue below 64.
        return frame.channel(x, y, 0) > 200 && frame.channel(x, y, 1) < 64 &&
               frame.channel(x, y, 2) < 64;
    };

    {
        // A red diffuse override above: the cube and its lines are red, nothing is dark.
        SCOPED_TRACE("diffuse colour overridden above the node");
        SoMaterial* red = new SoMaterial;
        red->diffuseColor.setValue(0.9f, 0.1f, 0.1f);
        red->setOverride(TRUE);
        CubeScene scene(red);
        RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
        const RenderResult frame = view.render(scene.root);
        EXPECT_TRUE(darkPixels(frame).empty());
        int redOutside = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                redOutside += redAt(frame, x, y) &&
                              signedDistance(SbVec2f(x + 0.5f, y + 0.5f), hull) > 0.5f;
        // Red more than half a pixel outside the hexagon can only be line pixels, since the cube
        // itself stays inside.
        EXPECT_GT(redOutside, 100) << "red lines outside the cube";
        EXPECT_GE(boundaryCoverage(hull, [&](int x, int y) { return redAt(frame, x, y); }),
                  0.95f);
        // With width 0 on the same scene the red outside must vanish, showing it came from the
        // lines.
        scene.emphasize->outlineWidth = 0.0f;
        const RenderResult bare = view.render(scene.root);
        int bareOutside = 0;
        for (int y = 0; y < bare.height; ++y)
            for (int x = 0; x < bare.width; ++x)
                bareOutside += redAt(bare, x, y) &&
                               signedDistance(SbVec2f(x + 0.5f, y + 0.5f), hull) > 0.5f;
        EXPECT_EQ(bareOutside, 0);
    }

    // How far outside the hexagon the dark pixels reach, for a line width.
    auto reach = [&](const RenderResult& frame) {
        float farthest = 0.0f;
        for (const SbVec2f& p : darkPixels(frame))
            farthest = std::max(farthest, signedDistance(p, hull));
        return farthest;
    };
    {
        SCOPED_TRACE("line width overridden above the node");
        SoDrawStyle* wide = new SoDrawStyle;
        wide->lineWidth = 6.0f;
        wide->setOverride(TRUE);
        CubeScene scene(wide);
        RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
        const float overridden = reach(view.render(scene.root));
        // Width 6 gives a half-width of 3, so the reach is expected between 2.5 and 4.
        EXPECT_GT(overridden, 2.5f);
        EXPECT_LT(overridden, 4.0f);
    }
    {
        SCOPED_TRACE("outline width 5");
        CubeScene scene;
        scene.emphasize->outlineWidth = 5.0f;
        RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
        const float own = reach(view.render(scene.root));
        // Width 5 gives a half-width of 2.5, so the reach is expected between 2 and 3.5.
        EXPECT_GT(own, 2.0f);
        EXPECT_LT(own, 3.5f);
    }
    {
        // A white texture replacing the cube's colour: the cube vanishes in the white, its
        // lines do not.
        SCOPED_TRACE("textured cube");
        SoTexture2* white = new SoTexture2;
        const unsigned char texels[] = {255, 255, 255, 255, 255, 255,
                                        255, 255, 255, 255, 255, 255};
        // 2×2 texels of three components each: twelve bytes, all 255.
        white->image.setValue(SbVec2s(2, 2), 3, texels);
        white->model = SoTexture2::REPLACE;
        // Placed inside the node ahead of the cube, the texture is in the state while the node
        // draws.
        CubeScene scene(nullptr, white);
        RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
        const RenderResult frame = view.render(scene.root);
        EXPECT_GE(boundaryCoverage(hull, [&](int x, int y) { return isDark(frame, x, y); }),
                  0.95f);
        int grey = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                grey += !isDark(frame, x, y) && !isWhite(frame, x, y);
        // Fewer than 50 pixels may be neither dark nor white, which leaves room for blended edge
        // pixels.
        EXPECT_LT(grey, 50) << "the cube is textured white";
    }
}

TEST(SoEdgeEmphasizeRender, WhatFollowsRendersAsWithoutTheNode)
{
    // A lit sphere inside: the lines' pass turns lighting off through Coin and back on behind
    // its back.
    SoGroup* content = new SoGroup;
    // content is referenced so it outlives both probe scenes that share it.
    content->ref();
    SoTranslation* left = new SoTranslation;
    left->translation.setValue(-1.0f, 0, 0);
    content->addChild(left);
    SoMaterial* grey = new SoMaterial;
    grey->diffuseColor.setValue(0.7f, 0.7f, 0.7f);
    content->addChild(grey);
    content->addChild(new SoSphere);
    // Each value of litFirst is passed to probeScene for both scenes.
    for (bool litFirst : {true, false}) {
        SCOPED_TRACE(litFirst ? "lit probe first" : "unlit probe first");
        RenderView view(viewSize, viewSize, SbColor(1, 1, 1));
        SoSeparator* emphasized = probeScene(new SoEdgeEmphasize, content, litFirst);
        SoSeparator* plain = probeScene(new SoSeparator, content, litFirst);
        // Two frames each, so state left behind by the first render shows up in the second.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const RenderResult a = view.render(emphasized);
            const RenderResult b = view.render(plain);
            // The emphasized and plain scenes must agree wherever rightHalfDifferences compares
            // them.
            EXPECT_EQ(rightHalfDifferences(a, b), 0);
            EXPECT_GT(a.countDiffering(SbColor(1, 1, 1)), 1000); // the probes are there
        }
        emphasized->unref();
        plain->unref();
    }
    content->unref();
}

} // namespace
