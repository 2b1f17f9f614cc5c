#pragma once
// A circular arc of a stroke contour, from angle0 to angle1 (radians, counter-clockwise when
// angle1 is the larger) about (cx, cy).
#include "base/support/MemoryPool.h"
#include "strokes/ContourElementVz.h"

class ContourArcVz : public ContourElementVz {
public:
    // Line-to points along the arc, pieces at most 3 pixels long and at most a quarter turn; an
    // arc without span gives its start point.
    ContourElementVz* emitVpath(std::vector<ArtVpath>& path) override;
    // The kit's arc (angles in degrees), begun with a move when first, else with a line.
    ContourElementVz* emitPdf(CPDFdoc* pdf, bool first) override;
    ContourElementVz* discard() override;

    float cx = 0.0f;
    float cy = 0.0f;
    float radius = 0.0f;
    float angle0 = 0.0f;
    float angle1 = 0.0f;

    static MemoryPool<ContourArcVz> pool;
};
