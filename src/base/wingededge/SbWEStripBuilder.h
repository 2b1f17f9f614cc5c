#pragma once
// Turns the faces of a winged-edge object into triangle strips (and fans, and separate
// triangles) for drawing, handing every primitive to a sink: the winged-edge shape's sink issues
// OpenGL calls, a test's sink records them.
//
// Terms, for an edge e of a face G: next(e, G) and prev(e, G) are the edges after and before e in
// G's cycle; start(e, G) and end(e, G) e's first and last vertex in that cycle; the face across e
// from G is e's other face (none at a border).  Every face is emitted exactly once per call, with
// the winding of its own cycle, so back-face culling keeps the faces that look at the viewer.
//
// Strips.  Faces are taken in list order; a face already drawn is skipped.  A face F opens at
// s := next(e, F) for the first edge e of its cycle (from its first listed edge) whose face across
// is not drawn yet, or at its first listed edge.  A strip at face H with current edge u emits,
// while it holds an even number of vertices, end(u, H) and goes on with u := prev(u, N); while it
// holds an odd number, start(u, H) and u := next(u, N); N, the face across u, is the next face.
//
// flatFaces: from an opening (s, C), a backward walk first crosses next(s, C) and goes on across
// as many undrawn faces as it can (alternating next and prev), so the strip can start at the far
// end; an odd number of crossed faces opens with a degenerate triangle to keep the winding.  The
// strip then runs forward through those faces and on as long as it meets undrawn faces.  Every
// vertex after the opening carries its face's normal (flat shading lights a strip triangle by its
// last vertex).  More strips are then started beside the openings already used, first on one
// side of F's opening, then on the other.
//
// coloredFaces: one strip per undrawn face, without backward walk or further openings; every
// vertex carries its colour (by vertex id) and its vertex normal.
//
// triangles: every face as separate triangles, vertices in ring-walk order, each with its colour
// and vertex normal.
//
// Faces of more than three vertices cannot be part of a strip: they are emitted as triangle fans
// of their ring walk (in triangles: as the triangles of that fan), before the strips.  Faces of
// fewer than three vertices are skipped.
#include <Inventor/SbColor.h>
#include <Inventor/SbVec3f.h>

#include <cstddef>
#include <vector>

class SbWEEdge;
class SbWEFace;
class SbWEObject;
class SbWEVertex;

class SbWEStripBuilder {
public:
    enum Primitive { TRIANGLE_STRIP, TRIANGLE_FAN, TRIANGLES };

    // Receives the primitives; colour and normal apply to the vertices after them.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void begin(Primitive primitive) = 0;
        virtual void color(const SbColor& color) = 0;
        virtual void normal(const SbVec3f& normal) = 0;
        virtual void vertex(const SbWEVertex& vertex) = 0;
        virtual void end() = 0;
    };

    explicit SbWEStripBuilder(Sink& sink) : sink(sink) {}

    void flatFaces(const SbWEObject& object);
    // colors[vertex id] for ids below numColors; other vertices get black.
    void coloredFaces(const SbWEObject& object, const SbColor* colors, std::size_t numColors);
    void triangles(const SbWEObject& object, const SbColor* colors, std::size_t numColors);

private:
    void reset(const SbWEObject& object);
    bool drawn(const SbWEFace* face) const;
    void mark(const SbWEFace* face);
    // Emits every face with more than three vertices as a fan and marks it, with the faces of
    // fewer than three.
    void polygons(const SbWEObject& object);
    const SbWEEdge* opening(const SbWEFace& face) const;
    void flatStrip(const SbWEEdge* s, const SbWEFace* C);
    // Forward walk from face H with edge u; `reentries` faces are taken without a test.
    void forward(const SbWEFace* H, const SbWEEdge* u, int count, int reentries);
    void emit(const SbWEVertex* vertex, const SbWEFace* face);
    void emitColored(const SbWEVertex* vertex);

    Sink& sink;
    std::vector<unsigned char> drawnById;
    std::vector<SbWEVertex*> ring;
    bool colored = false;
    const SbColor* colors = nullptr;
    std::size_t numColors = 0;
};
