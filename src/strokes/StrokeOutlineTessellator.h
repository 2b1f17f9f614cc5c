#pragma once
// Tessellates the pieces of a cut stroke record list into GL geometry in LineArrays: one
// triangle strip per solid piece, whose two sides follow the piece's left and right outline
// boundaries (consecutive elements on one side fan around the other side's last vertex), and one
// triangle fan per disc.  Arcs and discs get as many corners as the resolution asks (longest
// polygon edge in pixels).  Vertices are positions at the depth of their disc's centre, so the
// outlines keep the strokes' place in the scene.
//
// The joins' outline elements come from the shared outline geometry (StrokeOutline), which this
// class calls; the caps are walked here as two arcs in lockstep.
#include "base/outline/StrokeOutlineElements.h"
#include "base/outline/StrokePieceSink.h"

#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <vector>

class LineArrays;
class StrokeProjection;

class StrokeOutlineTessellator : public StrokePieceSink {
public:
    // Appends to arrays, which the caller has cleared.
    StrokeOutlineTessellator(const StrokeProjection& projection, float resolution,
                             LineArrays& arrays);

    void disc(const SbVec3f& centre, float radius) override;
    void startPiece(const StrokeVertex& first, const StrokeVertex& second) override;
    void joinPiece(const StrokeVertex& previous, const StrokeVertex& corner,
                   const StrokeVertex& next) override;
    void endPiece(const StrokeVertex& previous, const StrokeVertex& last) override;

private:
    // A join element as strip vertices of one side, on the current disc: a point, or the arc's
    // corners.
    void point(OutlineSide side, const SbVec2f& offset);
    void arc(OutlineSide side, float from, float to);
    // The disc that the following outline points belong to.
    void setDisc(const StrokeVertex& v);
    SbVec2f onCircle(float angle) const;
    // A piece vertex at the current disc's centre moved by a screen offset.
    std::uint32_t vertex(const SbVec2f& offset);
    // Adds a vertex to one side, keeping the strip's last two vertices the two sides' last.
    void add(OutlineSide side, std::uint32_t v);
    // Appends the finished piece's strip to the arrays.
    void emitPiece();

    const StrokeProjection& projection;
    float resolution;
    LineArrays& arrays;
    // The piece being built: its vertices and the strip through them.
    std::vector<SbVec3f> pieceVertices;
    std::vector<std::uint32_t> pieceStrip;
    const StrokeVertex* onDisc = nullptr;
    SbVec2f discScreen;
    float discDepth = 0.0f;
    std::uint32_t lastLeft = 0, lastRight = 0;
};
