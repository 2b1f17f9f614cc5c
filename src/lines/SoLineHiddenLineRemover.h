#pragma once
// Hidden-line removal against the depth buffer of the frame being drawn: a line modifier that
// keeps only the parts of the current line set that are visible in the image drawn so far.
//
// Every coordinate is projected to GL window pixels and tested against the largest depth of the
// 3 x 3 pixels around it; segments are sampled every maximalError pixels and each change of
// visibility is located by bisection to about a pixel, where the polyline is cut.  Stroke lines
// carrying triangles first lose the stretches on triangles that face away from the viewer, except
// on the pieces of an open surface (of the current half-edge model) that have a border: their back
// side may be in view, so only the depth test judges them.  The parameterization, taper and
// stroke triangle of every kept or new vertex are carried along.
//
// The depth buffer must already hold the model: the node is useful in a render traversal after
// the model's shapes.  Without a current GL context it does nothing.
#include "base/support/ChangeStamp.h"
#include "lines/DepthTileCache.h"
#include "lines/PublishedLineArray.h"
#include "lines/SoLineModifier.h"

#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFFloat.h>

#include <cstdint>
#include <vector>

class HeTriangle;
class SbHeModelVz;
class SoState;

class SoLineHiddenLineRemover : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_HEADER(SoLineHiddenLineRemover);

public:
    static void initClass();
    SoLineHiddenLineRemover();

    SoSFFloat maximalError; // distance between depth samples along a segment, window pixels
    SoSFBool active;        // FALSE passes the line set through unchanged

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

protected:
    ~SoLineHiddenLineRemover() override;

private:
    struct Walk;
    // A point in GL window pixels (z: window depth, 0 near, 1 far) with its clip-space w.
    struct WindowPoint {
        double x = 0, y = 0, z = 0, w = 1;
        bool valid = false; // in front of the eye, finite, within the projection guard
    };

    // Drops the stretches on stroke triangles facing away; false when nothing is left.
    bool backFaceStep(SoState* state, Walk& walk);
    // Whether a stroke triangle lies on a piece of the state's half-edge model that has a border
    // (false for a triangle of no model there).
    bool onOpenSurface(const HeTriangle* triangle) const;
    void findOpenSurfaces(SoState* state);
    void removeHiddenLines(SoState* state, Walk& walk);
    void handleSegment(Walk& walk, int32_t prev, int32_t prevPos, int32_t prevK, int32_t cur,
                       int32_t curPos, int32_t curK);
    // Restricts the segment at hand to its part with a window position; false when none.
    bool clipSegment(Walk& walk);
    bool visibleCoordinate(int32_t coordinate);
    void emitKept(Walk& walk, int32_t coordinate, int32_t position, int32_t k);
    // A new vertex at window parameter s of the segment at hand, starting or ending a polyline.
    void emitCut(Walk& walk, double s, bool ending);
    void openPolyline(Walk& walk);
    void endPolyline(Walk& walk);

    bool testDepth(double x, double y, double z);
    double bisectVisibility(const WindowPoint& a, const WindowPoint& b, double from, double to,
                            bool visibleAtFrom);
    static HeTriangle* pickTriangle(const SbVec3f& point, HeTriangle* a, HeTriangle* b);
    static float triangleOutsideMeasure(float s, float t);

    // Output arrays, built apart from the incoming set (which may be this node's own).
    PublishedLineArray<SbVec3f> coordinates;
    PublishedLineArray<int32_t> indices;
    PublishedLineArray<float> parameterization;
    PublishedLineArray<float> taper;
    PublishedLineArray<HeTriangle*> triangles;
    // Lists of the back-face step.
    PublishedLineArray<int32_t> frontIndices;
    PublishedLineArray<float> frontParameterization;
    PublishedLineArray<float> frontTaper;
    PublishedLineArray<HeTriangle*> frontTriangles;
    // The half-edge model whose open pieces are known, with the stamp it had then, and by
    // triangle position whether the triangle's piece has a border.
    const SbHeModelVz* openModel = nullptr;
    ChangeStamp openStamp = 0;
    std::vector<char> openTriangles;

    // The depth grid, read in 32 x 32 tiles; its storage is kept while the viewport size stays.
    DepthTileCache depthGrid;
    // Viewport bounds of the current traversal: x0, x0 + width, y0, y0 + height.
    int viewX0 = 0, viewX1 = 0, viewY0 = 0, viewY1 = 0;

    // Scratch of one traversal, kept for the next.
    std::vector<SbVec3f> points;
    std::vector<WindowPoint> window;
    std::vector<int8_t> visibility;
    std::vector<int32_t> newPosition;
};
