#pragma once
// Draws the current line set over the rendered model on every GL render traversal: by default as
// filled stroke outlines and dots (black unless the line colour is set) (the shared stroke outline geometry, from the line
// thickness, density and line settings in the state), or as plain blended line strips whose
// opacity follows the thickness or density.  Nothing is drawn without line settings.
//
// The shape has no bounding box and generates no primitives; it acts only in GL rendering and
// leaves the GL state (client arrays included) as it found it.
//
// The drawing is kept as vertex arrays (LineArrays), built again only when what they are made of
// changes: the line set's contents and the mode and colour for the line strips; for the outlines
// also the settings, the resolution, the render matrices and the viewport.  Each frame draws them
// with one call per primitive kind, from a buffer object per GL context where there is one.
#include "base/outline/StrokeVertex.h"
#include "base/support/InputSignature.h"
#include "lines/LineArrayBuffers.h"
#include "lines/LineArrays.h"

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

    // Times the vertex arrays were built (not counting frames that reused them).
    int getArrayBuildCount() const { return arrayBuilds; }

protected:
    ~SoLineShapeVz() override;
    void computeBBox(SoAction* action, SbBox3f& box, SbVec3f& center) override;
    void generatePrimitives(SoAction* action) override;

private:
    void drawLineStrips(SoState* state, const StrokeLineSet& lines);
    void drawOutlines(SoState* state, const StrokeLineSet& lines, const LineSettings& settings);
    // The line set into the signature; thickness and density only when they are read.
    void signLineSet(const StrokeLineSet& lines, bool thickness, bool density);
    void buildLineStrips(const StrokeLineSet& lines, int effectiveMode, const unsigned char rgb[3]);

    // The render matrices of the current traversal.
    SbMatrix renderMatrix;  // model x viewing x projection
    SbMatrix renderInverse;
    SbVec2s renderWindow;   // viewport size in pixels

    // The drawing: its inputs at the last build, its arrays and their buffer objects.
    InputSignature signature;
    LineArrays arrays;
    LineArrayBuffers buffers;
    int arrayBuilds = 0;
    std::vector<SbVec3f> points; // the coordinates of the current traversal
};
