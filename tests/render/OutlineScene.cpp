/*
 * Builds the scenes the outline and edge tests draw and measures the frames they produce. The
 * scene builders return new nodes wired into separators. The pixel helpers classify pixels of a
 * RenderResult, collect the dark ones and summarise them by radius, angular coverage and centroid.
 * The feedback helpers predict how many floats a feedback pass writes and how many passes a
 * growing buffer needs. The helpers share no state, and probeScene returns its root already
 * referenced, so the caller must unref it.
 */
#include "OutlineScene.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>

#include <GL/gl.h>

#include <cmath>

namespace outline_scene {

SoOrthographicCamera* camera()
{
    SoOrthographicCamera* c = new SoOrthographicCamera;
    c->position.setValue(0, 0, 10);
    c->height = 4;
    c->nearDistance = 1;
    c->farDistance = 20;
    return c;
}

void orbit(SoOrthographicCamera* camera, float degrees)
{
    const float angle = degrees * float(M_PI) / 180.0f;
    camera->orientation.setValue(SbRotation(SbVec3f(0, 1, 0), angle));
    // Sine for x and cosine for z keep the camera 10 units from the origin. At 90 degrees it sits
    // at (10, 0, 0), and the rotation turns its -z view direction to -x, so it still looks at the
    // origin.
    camera->position.setValue(10.0f * std::sin(angle), 0.0f, 10.0f * std::cos(angle));
}

namespace {

void countFeedback(void* data, SoAction* action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    // Only traversals made while GL is in feedback mode are counted; ordinary rendering through
    // the same node leaves the counter unchanged.
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode == GL_FEEDBACK)
        ++*static_cast<int*>(data);
}

} // namespace

SoCallback* feedbackCounter(int* passes)
{
    // The node keeps the raw pointer, so the int must outlive every traversal of the node.
    SoCallback* node = new SoCallback;
    node->setCallback(countFeedback, passes);
    return node;
}

bool isDark(const RenderResult& frame, int x, int y)
{
    // Red, green and blue must each be below 64, so the grey shapes (about 153 per channel) are
    // not counted as dark.
    return frame.channel(x, y, 0) < 64 && frame.channel(x, y, 1) < 64 &&
           frame.channel(x, y, 2) < 64;
}

bool isWhite(const RenderResult& frame, int x, int y)
{
    return frame.channel(x, y, 0) > 240 && frame.channel(x, y, 1) > 240 &&
           frame.channel(x, y, 2) > 240;
}

std::vector<SbVec2f> darkPixels(const RenderResult& frame)
{
    // Pixel centres sit at half-integers: pixel (3, 7) is stored as (3.5, 7.5).
    std::vector<SbVec2f> pixels;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (isDark(frame, x, y))
                pixels.emplace_back(x + 0.5f, y + 0.5f);
    return pixels;
}

float radiusOf(const SbVec2f& pixel, float cx, float cy)
{
    return std::hypot(pixel[0] - cx, pixel[1] - cy);
}

float sectorCoverage(const std::vector<SbVec2f>& pixels, float cx, float cy)
{
    std::vector<bool> hit(360, false);
    for (const SbVec2f& p : pixels) {
        // atan2 gives -180 to 180 degrees, so negative angles are shifted into 0 to 360 and
        // truncation picks the sector. For example, -0.5 degrees becomes 359.5 and lands in sector
        // 359; the % 360 folds a sum that rounds up to exactly 360 back to sector 0.
        double degrees = std::atan2(p[1] - cy, p[0] - cx) * 180.0 / M_PI;
        if (degrees < 0)
            degrees += 360.0;
        hit[std::size_t(degrees) % 360] = true;
    }
    int count = 0;
    for (bool h : hit)
        count += h;
    // Pixels spread over 90 distinct sectors give 0.25; an empty list gives 0.
    return count / 360.0f;
}

SbVec2f centroid(const std::vector<SbVec2f>& pixels)
{
    SbVec2f sum(0, 0);
    for (const SbVec2f& p : pixels)
        sum += p;
    // An empty list returns (0, 0) instead of dividing by zero.
    return pixels.empty() ? sum : sum / float(pixels.size());
}

namespace {

SoSeparator* placed(float x, float y)
{
    // The translation is the first child, so every node callers append afterwards is moved to (x,
    // y, 0).
    SoSeparator* part = new SoSeparator;
    SoTranslation* at = new SoTranslation;
    at->translation.setValue(x, y, 0);
    part->addChild(at);
    return part;
}

SoLightModel* unlit()
{
    SoLightModel* model = new SoLightModel;
    model->model = SoLightModel::BASE_COLOR;
    return model;
}

// A square of side 0.6 in the z = 0 plane, its vertices clockwise as seen from +z: a back face.
SoSeparator* backFacingSquare(float x, float y, bool solid)
{
    SoSeparator* part = placed(x, y);
    SoShapeHints* hints = new SoShapeHints;
    // The clockwise square is a back face under counter-clockwise ordering. SOLID lets it be
    // culled, while UNKNOWN_SHAPE_TYPE keeps it drawn.
    hints->vertexOrdering = SoShapeHints::COUNTERCLOCKWISE;
    hints->shapeType = solid ? SoShapeHints::SOLID : SoShapeHints::UNKNOWN_SHAPE_TYPE;
    part->addChild(hints);
    part->addChild(unlit());
    SoBaseColor* blue = new SoBaseColor;
    blue->rgb.setValue(0.1f, 0.2f, 0.9f);
    part->addChild(blue);
    SoCoordinate3* corners = new SoCoordinate3;
    const float h = 0.3f;
    const SbVec3f square[4] = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
    corners->point.setValues(0, 4, square);
    part->addChild(corners);
    part->addChild(new SoFaceSet);
    return part;
}

} // namespace

SoSeparator* probeScene(SoGroup* holder, SoNode* children, bool litFirst)
{
    SoSeparator* root = new SoSeparator;
    // The extra reference lets the scene survive until the caller unrefs it.
    root->ref();
    root->addChild(camera());
    root->addChild(new SoDirectionalLight);

    // Leading: an unlit cube, so that the lights are off when the holder starts.
    SoSeparator* leading = placed(-1.5f, 1.5f);
    leading->addChild(unlit());
    SoCube* small = new SoCube;
    small->width = small->height = small->depth = 0.4f;
    leading->addChild(small);
    root->addChild(leading);

    // The holder sits between the leading cube and the probes, so every probe is drawn with
    // whatever GL state the holder's traversal leaves.
    root->addChild(holder);
    holder->addChild(children);

    // Probes: a lit sphere and an unlit cube (in the order asked for), a culled square and a
    // filled one.
    SoSeparator* lit = placed(1.2f, 1.2f);
    SoMaterial* green = new SoMaterial;
    green->diffuseColor.setValue(0.2f, 0.8f, 0.2f);
    lit->addChild(green);
    SoSphere* ball = new SoSphere;
    ball->radius = 0.4f;
    lit->addChild(ball);

    SoSeparator* flat = placed(1.2f, 0.2f);
    flat->addChild(unlit());
    SoBaseColor* red = new SoBaseColor;
    red->rgb.setValue(0.9f, 0.1f, 0.1f);
    flat->addChild(red);
    SoCube* box = new SoCube;
    box->width = box->height = box->depth = 0.6f;
    flat->addChild(box);

    // litFirst swaps only the sphere and the cube; the two squares always come last.
    root->addChild(litFirst ? lit : flat);
    root->addChild(litFirst ? flat : lit);
    root->addChild(backFacingSquare(0.7f, -1.2f, true));
    root->addChild(backFacingSquare(1.5f, -1.2f, false));
    return root;
}

int rightHalfDifferences(const RenderResult& a, const RenderResult& b)
{
    int differing = 0;
    // Column x starts at width / 2 + 10, which is 110 for a 200-pixel view. Frame b is read with
    // a's width and height, so both frames must have the same size.
    for (int y = 0; y < a.height; ++y)
        for (int x = a.width / 2 + 10; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (a.channel(x, y, c) != b.channel(x, y, c)) {
                    ++differing;
                    // The break leaves only the channel loop, so a pixel counts once however many
                    // of its channels differ.
                    break;
                }
    return differing;
}

int feedbackFloats(const RenderView::Feedback& feedback)
{
    int n = 0;
    for (const auto& polygon : feedback.polygons)
        n += 2 + 3 * int(polygon.size());
    n += 7 * int(feedback.lines.size()) + 4 * int(feedback.points.size());
    return n;
}

int passesFor(int n)
{
    int passes = 1;
    // One pass is added for each buffer size that n reaches in the sequence 5000, 7500, 11250 and
    // so on. For n = 8000, both 5000 and 7500 are reached, giving 3 passes; n = 4999 gives 1. The
    // long long keeps size from overflowing when n is near the int maximum.
    for (long long size = 5000; n >= size; size += size / 2)
        ++passes;
    return passes;
}

} // namespace outline_scene
