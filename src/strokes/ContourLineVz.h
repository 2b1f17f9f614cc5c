#pragma once
// A straight line-to point of a stroke contour.
#include "base/support/MemoryPool.h"
#include "strokes/ContourElementVz.h"

class ContourLineVz : public ContourElementVz {
public:
    ContourElementVz* emitVpath(std::vector<ArtVpath>& path) override;
    // A move to the point when first, else a line to it (raw page coordinates).
    ContourElementVz* emitPdf(CPDFdoc* pdf, bool first) override;
    ContourElementVz* discard() override;

    float x = 0.0f;
    float y = 0.0f;

    static MemoryPool<ContourLineVz> pool;
};
