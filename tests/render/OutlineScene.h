#pragma once
// The scenes the outline and edge tests draw: an orthographic camera of height 4 looking down -z
// at a 200 x 200 view (50 pixels per unit, the origin at the view's centre), unlit grey shapes on
// white, and a counter of the feedback passes a subgraph goes through.
#include "RenderHarness.h"

#include <Inventor/SbLinear.h>

#include <vector>

class SoAction;
class SoCallback;
class SoGroup;
class SoNode;
class SoOrthographicCamera;
class SoSeparator;

namespace outline_scene {

const int viewSize = 200;
const float pixelsPerUnit = 50.0f;
const float viewCentre = 100.0f;

// An orthographic camera at (0, 0, 10) of height 4, looking at the origin.
SoOrthographicCamera* camera();
// Turns the camera about the y axis through the origin, keeping its distance.
void orbit(SoOrthographicCamera* camera, float degrees);

// A callback node that counts how often it is traversed in GL feedback mode.
SoCallback* feedbackCounter(int* passes);

// Pixel classes of the frames: outline (dark), shape (the grey 0.6 of the shapes), background.
bool isDark(const RenderResult& frame, int x, int y);
bool isWhite(const RenderResult& frame, int x, int y);

// The dark pixels' centres in view pixels (x right, y up).
std::vector<SbVec2f> darkPixels(const RenderResult& frame);
// The distance of a pixel centre from the point (cx, cy) in view pixels.
float radiusOf(const SbVec2f& pixel, float cx = viewCentre, float cy = viewCentre);
// The share of the 360 one-degree sectors around (cx, cy) that hold at least one of the pixels.
float sectorCoverage(const std::vector<SbVec2f>& pixels, float cx = viewCentre,
                     float cy = viewCentre);
// The mean of the pixels.
SbVec2f centroid(const std::vector<SbVec2f>& pixels);

// A scene that shows what the GL state is after `holder` (filled with `children`): camera and
// light; an unlit cube at the top left; holder at the left half; then, on the right half of the
// view, a lit sphere and an unlit cube (the lit one first or second: each order shows another
// mismatch between the GL state and what Coin thinks it is), and two back-facing squares, one
// of them under solid shape hints (so culled), the other not (so filled).  Rendered once with
// the node under test as the holder and once with a plain separator, the probes must look the
// same.  Referenced.
SoSeparator* probeScene(SoGroup* holder, SoNode* children, bool litFirst);
// The number of pixels right of x = 110 in which two frames differ (the holder's content may
// reach x = 100, its lines a little further).
int rightHalfDifferences(const RenderResult& a, const RenderResult& b);

// The number of floats a feedback pass with three-dimensional vertices writes for what was
// captured.
int feedbackFloats(const RenderView::Feedback& feedback);
// The number of feedback passes the outline needs for n floats: the buffer starts at 5000
// floats and grows by half until the values written stay below its size.
int passesFor(int n);

} // namespace outline_scene
