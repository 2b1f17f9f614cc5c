#pragma once
// Receives the pieces of a cut record list: discs (single-vertex polylines and dots) and solid
// pieces, each begun by its start cap, continued by a join at every inner record and finished
// (and drawn) by its end cap.
#include <Inventor/SbVec3f.h>

struct StrokeVertex;

class StrokePieceSink {
public:
    virtual ~StrokePieceSink() = default;
    // A filled disc at a record position (world or screen, as the records hold them), radius in
    // pixels.
    virtual void disc(const SbVec3f& centre, float radius) = 0;
    // A solid piece starts at first, whose segment leads to second.
    virtual void startPiece(const StrokeVertex& first, const StrokeVertex& second) = 0;
    // The piece goes on through corner, from previous to next.
    virtual void joinPiece(const StrokeVertex& previous, const StrokeVertex& corner,
                           const StrokeVertex& next) = 0;
    // The piece ends at last, reached from previous; the piece is complete.
    virtual void endPiece(const StrokeVertex& previous, const StrokeVertex& last) = 0;
};
