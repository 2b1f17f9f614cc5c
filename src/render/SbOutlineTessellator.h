#pragma once
// The outer outline of a subgraph's screen image: one pass of the subgraph in GL feedback mode
// gives its projected polygons in window coordinates; the GLU tessellator merges them (boundary
// only, non-zero winding, projected onto the window plane) into the boundary contours of their
// union.  Each polygon counts counter-clockwise, whichever way it faced, and the edges that two
// polygons share (run opposite ways) are dropped before the merge: they bound nothing, and a
// mesh's many shared edges would only slow the tessellator down.  The contours come out through
// the virtual operations, one beginContour, its vertices and one endContour each; this class
// does nothing with them, a subclass keeps what it needs.
//
// Vertex data handed to emitVertex points at three floats (x, y, z in window coordinates, z the
// window depth) that stay valid until tessellate returns: the feedback buffer's own values, or
// vertices made where contours cross (from a pool sized by the previous tessellation, or, when
// that is full, allocated one by one and freed when tessellate ends).  The feedback buffer and
// the pool only grow.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <memory>

class SoChildList;
class SoGLRenderAction;

class SbOutlineTessellator {
public:
    SbOutlineTessellator();
    SbOutlineTessellator(const SbOutlineTessellator&) = delete;
    SbOutlineTessellator& operator=(const SbOutlineTessellator&) = delete;

    // Traverses children with action in GL feedback mode (three-dimensional vertices), unlit,
    // without depth test, back faces culled, transparent shapes drawn at once (screen door) so
    // that none is delayed; repeated with a buffer half as large again until the pass fits.  The
    // children are traversed as a separator would: what they change in the state is undone.
    // When no buffer can be had, says so and leaves an empty feedback.
    virtual void renderFeedback(SoChildList* children, SoGLRenderAction* action);
    // Merges the polygons of the last feedback pass into contours, reported through the
    // operations below.  Other feedback tokens are skipped; the walk stops at an unknown token
    // or a polygon that runs past the values written.
    virtual void tessellate();
    virtual void beginContour(GLenum type);
    virtual void emitVertex(void* vertexData);
    virtual void endContour();
    virtual void reportError(GLenum errorCode);
    virtual ~SbOutlineTessellator();

    // The tessellator's combine step: a new vertex where contours cross, at coords.
    void combine(const GLdouble coords[3], void** outData);

protected:
    // One vertex made by combine.
    struct Triple {
        GLfloat xyz[3];
    };
    // One combine vertex beyond the pool, allocated on its own.
    struct OverflowTriple {
        Triple vertex;
        std::unique_ptr<OverflowTriple> next;
    };

    void freeOverflow();
    // The feedback buffer's size after size overflowed: half as large again, or 0 when that
    // passes the largest count GL takes (from 5000 floats, at the 32nd growth).
    static std::int64_t grownFeedbackSize(std::int64_t size);

    GLUtesselator* tess;

    std::unique_ptr<GLfloat[]> feedback;
    std::int32_t feedbackCapacity = 0; // floats
    std::int32_t feedbackCount = 0;    // floats written by the last feedback pass

    std::unique_ptr<Triple[]> vertexPool;
    std::int32_t poolCapacity = 0;
    std::int32_t poolUsed = 0; // combine vertices made in the current (or last) tessellation
    std::unique_ptr<OverflowTriple> overflow;
};
