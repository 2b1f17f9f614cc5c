#pragma once
// Draws the current line set over the rendered model on every GL render traversal: by default as
// filled stroke outlines and dots (black unless the line colour is set) (the shared stroke outline geometry, from the line
// thickness, density and line settings in the state), or as plain blended line strips whose
// opacity follows the thickness or density.  Nothing is drawn without line settings.
//
// The shape has no bounding box and generates no primitives; it acts only in GL rendering and
// leaves the GL state (client arrays included) as it found it.
#include "base/outline/StrokeVertex.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec2s.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <vector>

class SoState;
struct StrokeLineSet;
class LineSettings;

class SoLineShapeVz : public SoShape {
    typedef SoShape inherited;
    SO_NODE_HEADER(SoLineShapeVz);

public:
    static void initClass();
    SoLineShapeVz();

    // Opacity rule of the line strips.
    enum Mode {
        M_BLACK = 0,      // opaque black
        M_THICK = 1,      // alpha from the thickness
        M_DENS = 2,       // alpha from the density
        M_THICK_DENS = 3, // alpha from thickness x density
        M_RESOLUTION = 4, // vertices alternately blue and red, flat shaded
    };

    SoSFFloat resolution; // longest polygon edge in pixels when arcs and discs are tessellated
    SoSFBool glLines;     // TRUE: plain line strips instead of outlines
    SoSFEnum mode;        // Mode, for the line strips

    // Not fields (not read from or written to files): line smoothing for the line strips, and
    // the colour of the outlines and line strips (black unless the application sets it).
    SoSFBool lineSmoothing;
    SoSFColor lineColor;

    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;
    void doAction(SoAction* action) override;

    // The records of every outline drawing, all returned at its end.
    static StrokeVertexPool pool;

    // The vertex-array batch of the solid piece being built: one indexed triangle strip.
    struct StrokeBatch {
        unsigned int primitive = 0;     // the GL primitive (a triangle strip)
        std::vector<SbVec3f> vertices;
        std::vector<SbVec3f> normals;   // unused by the outlines
        std::vector<uint32_t> indices;
        std::vector<uint32_t> colors;   // four bytes each; unused by the outlines
    };

protected:
    ~SoLineShapeVz() override;
    void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;
    void generatePrimitives(SoAction* action) override;

private:
    void drawLineStrips(const StrokeLineSet& lines);
    void drawOutlines(SoState* state, const StrokeLineSet& lines, const LineSettings& settings);

    // The render matrices of the current traversal.
    SbMatrix renderMatrix;  // model x viewing x projection
    SbMatrix renderInverse;
    SbVec2s renderWindow;   // viewport size in pixels
    StrokeBatch strokeBatch;
};
