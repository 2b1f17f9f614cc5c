#pragma once
// A separator that draws a line around the outer outline of its children's screen image.  After
// rendering the children it renders them once more in GL feedback mode, merges the projected
// polygons into the boundary contours of their union, maps the contour points back into the
// node's object space and draws each contour as a closed line loop over the picture (without a
// depth test: along a silhouette the children's own surface would hide half the line's width).
// The outline is kept while the camera and model matrices stay the same; a pure translation
// keeps it too (its points are in object space and move with the model matrix), any other
// change extracts it anew.  Changes below the node that leave the matrices alone do not renew
// it.  Within another outline's feedback pass only the children are rendered.
//
// On a frame that extracts, the children are traversed twice: nodes below that print, count or
// read the frame buffer do so twice.  Transparent children are drawn once all the same (the
// feedback pass draws them at once instead of delaying them).
#include "render/SbOutlineTessellator.h"

#include <Inventor/SbLinear.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSubNode.h>

#include <cstdint>
#include <vector>

class SoOutline : public SoSeparator {
    typedef SoSeparator inherited;
    SO_NODE_HEADER(SoOutline);

public:
    static void initClass();
    SoOutline();

    SoSFColor outlineColor;
    SoSFFloat outlineWidth; // pixels; 0 or less draws no outline

    void GLRenderBelowPath(SoGLRenderAction* action) override;

protected:
    ~SoOutline() override;

    // Compares the state's model and viewing matrices with the stored ones (and stores them
    // with the projection matrix): 1 when a rotation, scale or viewing entry changed, or when
    // no outline was extracted yet; otherwise 2 when a translation entry changed (delta is the
    // model translation's change); otherwise 0.
    int matricesChanged(SoGLRenderAction* action);
    // Extracts the outline when the matrices call for it, then draws it.
    void extractAndDraw(SoGLRenderAction* action);

    // The contours, unprojected into object space as they come out of the tessellator.
    class Tessellator : public SbOutlineTessellator {
    public:
        void beginContour(GLenum type) override;
        void emitVertex(void* vertexData) override;
        void endContour() override;

        // Clears the points and contours.
        void clearOutline();

        struct Contour {
            std::int32_t first; // index into points
            std::int32_t count;
        };

        SoMFVec3f points; // object space
        std::int32_t outlinePointCount = 0;
        std::vector<Contour> contours;
        // The GL matrices and viewport of the last extraction.
        GLdouble modelView[16] = {};
        GLdouble projection[16] = {};
        GLint viewport[4] = {};
    };

    Tessellator tessellator;
    bool extracted = false; // an outline was extracted since the node was made
    SbMatrix storedModel, storedViewing, storedProjection;
    SbVec3f delta; // the last model translation change
};
