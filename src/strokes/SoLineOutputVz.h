#pragma once
// Base of the snapshot outputs.  Once armed with a file name (writeRequested), the next render or
// callback traversal turns the current line set into the picture the stroke line shape draws and
// hands it to four output operations: filled contours for solid stroke pieces, filled circles for
// dots and lone discs, and a begin and an end around the whole picture, all in screen pixels with
// the origin at the window centre and y up.  Each write is timed on the console
// ("+SoLineOutputVz", "-SoLineOutputVz: 1.23ms").
//
// Without line settings or lines the traversal writes nothing and the node stays armed.
#include "base/outline/StrokeVertex.h"
#include "lines/SoLineModifier.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec2s.h>
#include <Inventor/fields/SoSFString.h>

class ContourElementVz;

class SoLineOutputVz : public SoLineModifier {
    typedef SoLineModifier inherited;
    SO_NODE_ABSTRACT_HEADER(SoLineOutputVz);

public:
    static void initClass();

    // Sides of the contour: elements of the right boundary are appended, others prepended.
    enum ContourSide { PREPEND = 0, APPEND = 1 };

    SoSFString fileName; // not a field: the file the next write goes to
    ContourElementVz* contourHead = nullptr;
    ContourElementVz* contourTail = nullptr;
    bool writeRequested = false; // arms the node; every completed write clears it
    bool written = false;        // set by every write: true when the file was written and closed

    // The render matrices of the write under way.
    SbMatrix renderMatrix;  // model x viewing x projection
    SbMatrix renderInverse;
    SbVec2s renderWindow;   // window (viewport) size in pixels

    // Fills the current contour in black and consumes its elements.
    virtual void fillContour() = 0;
    // Fills a disc in black.
    virtual void fillCircle(const SbVec2f& centre, float radius) = 0;
    // Starts a picture of the window's size in pixels.
    virtual void begin(int width, int height) = 0;
    // Finishes the picture and writes the file named by fileName; sets written.
    virtual void end() = 0;

    void doAction(SoAction* action) override;
    void GLRender(SoGLRenderAction* action) override;
    void callback(SoCallbackAction* action) override;

    // Contour building.
    void appendToContour(ContourElementVz* element);
    void prependToContour(ContourElementVz* element);
    // An arc on the record's disc: APPEND from a to b (b raised by a turn when below a), any other
    // side prepends the arc from b to a (a raised by a turn when below b).
    void addArc(float a, float b, const StrokeVertex& record, int side);
    void addPoint(float x, float y, int side);
    // The start cap on a (followed by b) or the end cap on b (after a).
    void addCap(const StrokeVertex& a, const StrokeVertex& b, bool start);
    void addJoin(const StrokeVertex& previous, const StrokeVertex& corner,
                 const StrokeVertex& next);
    // Returns the current contour's elements to their pools unemitted.
    void discardContour();

    // The records of every write, all returned at its end.
    static StrokeVertexPool pool;

protected:
    SoLineOutputVz();
    ~SoLineOutputVz() override;
};
